#pragma once

// The document of KIV_CPL's single-document template: the panel has no file, so it holds nothing.

#include "platform/framework/Document.h"

class CKIV_CPLDoc : public CDocument
{
    DECLARE_DYNCREATE(CKIV_CPLDoc)

public:
    CKIV_CPLDoc() = default;
    ~CKIV_CPLDoc() override;
};
