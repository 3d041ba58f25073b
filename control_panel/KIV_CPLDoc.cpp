/*
 * Runtime-creation support for the panel's empty document, made by its template.
 */
#include "control_panel/KIV_CPLDoc.h"

IMPLEMENT_DYNCREATE(CKIV_CPLDoc, CDocument)

CKIV_CPLDoc::~CKIV_CPLDoc() = default;
