#pragma once

// Records the message boxes the code under test shows; the real boxes run and are answered with
// their default button through the testing layer's answerer.

#include <string>
#include <vector>

#include "platform/testing/ModalAnswerers.h"

struct Box
{
    std::string text;
    std::string caption;
    win::UINT type = 0;
};

class BoxRecorder
{
public:
    BoxRecorder()
    {
        m_answerer.chooser = [this](const win::MessageBoxInfo& info) {
            boxes.push_back({info.text, info.caption, info.type});
            return info.defaultButton;
        };
    }
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const Box& box : boxes)
        {
            texts.push_back(box.text);
        }
        return texts;
    }

    std::vector<Box> boxes;

private:
    win::testing::MessageBoxAnswerer m_answerer;
};
