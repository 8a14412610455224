// The viewer's core reaching up to a window.
#include "viewer/core/slideshow.h"
#include "viewer/windows/see1frm.h"
