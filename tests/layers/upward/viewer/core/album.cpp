// A viewer source that reaches over to the panels.
#include "store/records.h"
#include "toolkit/widgets.h"
