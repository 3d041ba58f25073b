/*
 * Registers COndineDoc for dynamic creation by the document template.
 */
#include "remote_app/OndineDoc.h"

IMPLEMENT_DYNCREATE(COndineDoc, CDocument)
