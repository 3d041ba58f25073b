/*
 * Answers modal windows from the modal loop's idle hook. Each answerer registers a hook in its
 * constructor and removes it in its destructor, and the hook hands Answer the window the loop is
 * idle in. MessageBoxAnswerer records each box once under a mutex, then presses the chosen button.
 * DialogAnswerer ignores message boxes, picks the first matching rule or the fallback, and runs
 * that action once per dialog. Both press buttons through PressDialogButton.
 */
#include "platform/testing/ModalAnswerers.h"

#include <algorithm>

#include "platform/ui/Dialog.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/ModalLoop.h"
#include "platform/ui/Window.h"

namespace win::testing
{
namespace
{

constexpr UINT kButtonClick = 0x00F5;

// Captions longer than 255 characters are cut, so caption rules compare against the cut text.
std::string CaptionOf(HWND hwnd)
{
    char text[256] = {};
    GetWindowText(hwnd, text, sizeof text);
    return text;
}

} // namespace

bool PressDialogButton(HWND dialog, int id)
{
    HWND button = GetDlgItem(dialog, id);
    // With no control of that id, a WM_COMMAND carrying the id, notification code 0 and no control
    // handle reaches the dialog's command handler as if a control had sent it; this path always
    // reports true.
    if (button == nullptr)
    {
        SendMessage(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
        return true;
    }
    if (!IsWindowEnabled(button))
    {
        return false;
    }
    SendMessage(button, kButtonClick, 0, 0);
    return true;
}

MessageBoxAnswerer::MessageBoxAnswerer()
{
    m_token = AddModalIdleHook([this](HWND window) { Answer(window); });
}

MessageBoxAnswerer::~MessageBoxAnswerer() { RemoveModalIdleHook(m_token); }

std::vector<ShownMessageBox> MessageBoxAnswerer::Shown() const
{
    std::lock_guard lock(m_mutex);
    return m_shown;
}

void MessageBoxAnswerer::Answer(HWND box)
{
    MessageBoxInfo info;
    if (!GetMessageBoxInfo(box, &info))
    {
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        // The idle hook fires each time the loop goes idle, so a box still open after its answer
        // comes back here; keying on the handle keeps one record and one press per box.
        if (!m_answered.insert(box).second)
        {
            return;
        }
        m_shown.push_back({info.text, info.caption, info.type});
    }
    // When the result is not among the box's buttons (m_answer starts at 0), defaultButton is
    // pressed instead.
    int button = chooser ? chooser(info) : m_answer;
    if (std::find(info.buttons.begin(), info.buttons.end(), button) == info.buttons.end())
    {
        button = info.defaultButton;
    }
    PressDialogButton(box, button);
}

DialogAnswerer::DialogAnswerer()
{
    m_token = AddModalIdleHook([this](HWND window) { Answer(window); });
}

DialogAnswerer::~DialogAnswerer() { RemoveModalIdleHook(m_token); }

void DialogAnswerer::OnTemplate(UINT templateId, Action action)
{
    Rule rule;
    rule.templateId = templateId;
    rule.action = std::move(action);
    m_rules.push_back(std::move(rule));
}

void DialogAnswerer::OnCaption(const std::string& caption, Action action)
{
    Rule rule;
    rule.caption = caption;
    rule.byCaption = true;
    rule.action = std::move(action);
    m_rules.push_back(std::move(rule));
}

std::vector<std::string> DialogAnswerer::Answered() const { return m_captions; }

void DialogAnswerer::Answer(HWND dialog)
{
    const DialogTemplate* t = GetDialogTemplate(dialog);
    // Windows without a template, message boxes and dialogs already answered are passed over.
    if (t == nullptr || GetMessageBoxInfo(dialog, nullptr) || m_answered.count(dialog))
    {
        return;
    }
    std::string caption = CaptionOf(dialog);
    Action action = m_fallback;
    // Rules of both kinds share one list and the earliest registered match wins, caption rules
    // comparing the exact text and template rules the template id.
    for (const Rule& rule : m_rules)
    {
        if (rule.byCaption ? rule.caption == caption : rule.templateId == t->id)
        {
            action = rule.action;
            break;
        }
    }
    // Without a matching rule or a fallback the dialog is neither marked nor recorded, so a rule
    // added later can still answer it on a later idle call.
    if (!action)
    {
        return;
    }
    // Marked before the action runs, so an idle call made during or after the action does not
    // answer the same dialog twice.
    m_answered.insert(dialog);
    m_captions.push_back(caption);
    action(dialog);
}

} // namespace win::testing
