/*
 * Maps a Qt key code to its viewer action by scanning kViewerKeys in order.
 */
#include "viewer/core/viewerkeys.h"

ViewerAction ViewerKeyAction(int key) {
    for (const ViewerKey& entry : kViewerKeys) {
        if (entry.key == key)
            return entry.action;
    }
    return ViewerAction::None;
}
