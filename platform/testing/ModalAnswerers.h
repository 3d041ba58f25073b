#pragma once

// Answering modal windows in tests. While an answerer lives, a message box or dialog shown on
// any thread is answered from the modal loop's idle hook, so the code under test runs its real
// modal path without real input.

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/MessageBox.h"

namespace win::testing
{

struct ShownMessageBox
{
    std::string text;
    std::string caption;
    UINT type = 0;
};

class MessageBoxAnswerer
{
public:
    MessageBoxAnswerer();
    ~MessageBoxAnswerer();
    MessageBoxAnswerer(const MessageBoxAnswerer&) = delete;
    MessageBoxAnswerer& operator=(const MessageBoxAnswerer&) = delete;

    // The button every following box is answered with (0: the box's default button). A button
    // the box does not have falls back to the default one.
    void AnswerWith(int button) { m_answer = button; }
    // Chooses per box; overrides AnswerWith.
    std::function<int(const MessageBoxInfo&)> chooser;

    std::vector<ShownMessageBox> Shown() const;
    std::size_t Count() const { return Shown().size(); }

private:
    void Answer(HWND box);
    int m_token = 0;
    int m_answer = 0;
    mutable std::mutex m_mutex;
    std::vector<ShownMessageBox> m_shown;
    std::set<HWND> m_answered;
};

// Runs an action on each modal dialog (not message boxes) that appears, chosen by its template
// id or its caption; the action typically sets controls and presses a button.
class DialogAnswerer
{
public:
    using Action = std::function<void(HWND dialog)>;

    DialogAnswerer();
    ~DialogAnswerer();
    DialogAnswerer(const DialogAnswerer&) = delete;
    DialogAnswerer& operator=(const DialogAnswerer&) = delete;

    void OnTemplate(UINT templateId, Action action);
    void OnCaption(const std::string& caption, Action action);
    // For dialogs no rule matches.
    void OnAnyOther(Action action) { m_fallback = std::move(action); }
    // Dialogs answered so far, by caption.
    std::vector<std::string> Answered() const;

private:
    void Answer(HWND dialog);
    struct Rule
    {
        UINT templateId = 0;
        std::string caption;
        bool byCaption = false;
        Action action;
    };
    int m_token = 0;
    std::vector<Rule> m_rules;
    Action m_fallback;
    std::set<HWND> m_answered;
    std::vector<std::string> m_captions;
};

// Presses a dialog's button as a click would (BM_CLICK), or sends the command when the dialog
// has no such control. False when the button is disabled.
bool PressDialogButton(HWND dialog, int id);

} // namespace win::testing
