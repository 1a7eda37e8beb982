// The GUI kit: everything an editor includes.
#pragma once

#include "kit/aeffguieditor.h"
#include "kit/cautoanimation.h"
#include "kit/cbitmap.h"
#include "kit/cdrawcontext.h"
#include "kit/cframe.h"
#include "kit/chorizontalswitch.h"
#include "kit/cknob.h"
#include "kit/cnotice.h"
#include "kit/coptionmenu.h"
#include "kit/cparamdisplay.h"
#include "kit/cquestion.h"
#include "kit/csplashscreen.h"
#include "kit/ctextedit.h"
#include "kit/ctypes.h"
#include "kit/cview.h"
#include "kit/cvumeter.h"
