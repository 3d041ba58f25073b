#pragma once

// Ondine's document: empty. The program has no file of its own; the framework still makes one
// document for the frame and view.

#include "platform/framework/Document.h"

class COndineDoc : public CDocument
{
    DECLARE_DYNCREATE(COndineDoc)

public:
    COndineDoc() = default;

    win::BOOL OnNewDocument() override { return CDocument::OnNewDocument(); }
};
