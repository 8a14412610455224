#pragma once

// A record that reaches up to the editors through the include path.
#include <editor/editsession.h>
