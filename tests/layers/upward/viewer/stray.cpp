// A viewer source outside the viewer's layers.
#include "viewer/core/album.h"
