/// \file
/// The korvel library: everything a program needs, in one include.
///
/// See the main page for the order in which a program sets things up and the
/// rules it keeps.
#pragma once
#include <korvel/bitmap.h>
#include <korvel/error.h>
#include <korvel/gfx.h>
#include <korvel/keyboard.h>
#include <korvel/keys.h>
#include <korvel/memory.h>
#include <korvel/modex.h>
#include <korvel/mouse.h>
#include <korvel/path.h>
#include <korvel/pcx.h>
#include <korvel/platform.h>
#include <korvel/points.h>
#include <korvel/trig.h>
#include <korvel/version.h>
