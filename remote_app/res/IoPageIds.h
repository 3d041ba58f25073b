#pragma once

#include "platform/base/WinTypes.h"
