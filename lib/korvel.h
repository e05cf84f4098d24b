// The korvel library: everything a program needs.
#pragma once
#include "lib/bitmap.h"
#include "lib/error.h"
#include "lib/gfx.h"
#include "lib/keyboard.h"
#include "lib/memory.h"
#include "lib/modex.h"
#include "lib/mouse.h"
#include "lib/path.h"
#include "lib/pcx.h"
#include "lib/platform.h"
#include "lib/points.h"
#include "lib/trig.h"
