#pragma once

// The control panel's command line: options are whitespace-separated tokens ("-exit", "-asio",
// "-hide"), matched only as whole tokens.

#include "platform/framework/CString.h"

// True when one token of commandLine equals option (letters in any case when ignoreCase). When
// value is given it is emptied first and, on a match, receives the token after the option if
// there is one. A null command line or option finds nothing.
bool FindCommandLineOption(const char* commandLine, const char* option, CString* value, bool ignoreCase);
