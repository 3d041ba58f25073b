#pragma once

// The extension's helpers: finding windows by title prefix, telling whether a window is one of
// Ondine's, and the registry values it keeps per host program.

#include <cstdint>

#include "platform/base/WinTypes.h"
#include "platform/registry/Registry.h"
#include "platform/ui/UiTypes.h"

// Next top-level window in Z order after `after` (from the topmost when null) whose title
// begins with prefix; windows with an empty title are skipped. Null when none.
win::HWND FindWindowByTitlePrefix(const char* prefix, win::HWND after);

// Whether the window belongs to the program of that name (compared without folder, extension
// or case): for a window of another process, that process's executable; for a window of this
// process, the module that created it.
bool WindowBelongsToProgram(win::HWND hwnd, const char* programName);

// The base name of a path: no folder, no last extension.
void TakeBaseName(const char* path, char* name, std::size_t size);
bool SameNameNoCase(const char* a, const char* b);

// Creates or opens the key with the right to set values only, sets the value, flushes and
// closes the key. True on success.
bool WriteRegistryValue(win::HKEY root, const char* key, const char* name, const void* data, win::DWORD size,
                        win::DWORD type);
// Opens the key to query values only, queries the value, closes the key. True when the query
// succeeded; size is in/out, type out.
bool ReadRegistryValue(win::HKEY root, const char* key, const char* name, void* data, win::DWORD* size,
                       win::DWORD* type);
bool WriteRegistryDword(const char* key, const char* name, win::DWORD value);
// Under the local machine; true only for a 4-byte REG_DWORD.
bool ReadRegistryDword(const char* key, const char* name, win::DWORD* value);
