#pragma once

// One page of the converter's output monitor mixer: 16 strips, each a mixer input of one output
// with its source, attenuation and mute. On the "Source A" / "Source B" pages the strips are the
// 16 outputs of the tab (analog or digital) and the page edits input A or B of each; on "Output 1"
// .. "Output 4" the strips are the extended inputs C to R of analog outputs 1 .. 4.
//
// The handlers only ask the converter object for changes; the controls follow the values it
// stores at the next Refresh.

#include "converter_link/OndineMixerInterface.h"
#include "platform/framework/BitmapButton.h"
#include "platform/framework/ToolTipCtrl.h"
#include "platform/ui/gdi/GdiTypes.h"
#include "remote_app/ChildDialog.h"
#include "remote_app/res/MixerIds.h"

class CVolumePage : public CChildDialog
{
    DECLARE_DYNCREATE(CVolumePage)
    DECLARE_MESSAGE_MAP()

public:
    CVolumePage();
    ~CVolumePage() override;

    // Once, when the tab view adds the page: analogTab says whether the strips are the analog
    // (true) or the digital outputs, pageId (110-115) which mixer input the page shows.
    win::BOOL InitPage(bool analogTab, int pageId);
    // Brings every control whose value changed in the converter object up to date.
    void Refresh();
    // A new connection: strips 9-16 of the Source pages exist only on a 16-channel model.
    void SetDevice(win::WORD index);

    win::BOOL PreTranslateMessage(win::MSG* msg) override;
    void DoDataExchange(CDataExchange* dx) override;

    // Position (0 bottom .. 400 top) and attenuation step (0.5 dB each, 255 off) of a fader.
    static win::BYTE PositionToStep(int position);
    static int StepToPosition(win::BYTE step);
    // The text under a fader at that position: "off" or minus the attenuation in dB.
    static void FormatValue(int position, char* text, int size);
    // The source button's label of a mixer source code: A1 .. A16, D1 .. D16, V1 .. V32.
    static void FormatSource(win::BYTE source, char* text, int size);

protected:
    void OnVScroll(win::UINT code, win::UINT pos, CWnd* bar);
    void OnSourceButton(win::UINT id);
    void OnMuteButton(win::UINT id);
    void OnSourceMenu(win::UINT id);

private:
    bool IsSourcePage() const;
    // Mixer input and output of strip s, and of its Shift partner.
    win::BYTE StripInput(int strip) const;
    win::BYTE StripOutput(int strip) const;
    int PartnerStrip(int strip) const;
    win::BYTE PartnerOutput() const;
    void SetStripVolume(int strip, win::BYTE step, win::BYTE final);

    COndineMixerInterface* m_pOndineMixerIF = nullptr;
    int m_nPageID = PAGE_ID_SOURCE_A;
    win::BYTE m_nInput = MIXER_INPUT_A;
    win::BYTE m_nOutputBase = MIXER_OUTPUT_ANALOG;
    int m_nCurrentStrip = 0;
    win::BYTE m_SourceCache[VOLUME_PAGE_STRIPS];
    win::BYTE m_VolumeCache[VOLUME_PAGE_STRIPS];
    win::BYTE m_MuteCache[VOLUME_PAGE_STRIPS];
    CBitmapButton m_MuteButtons[VOLUME_PAGE_STRIPS];
    CToolTipCtrl m_ToolTip;
    win::HFONT m_SmallFont = nullptr;
};
