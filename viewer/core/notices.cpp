/*
 * Keeps each distinct notice once, signalling only its first add.
 */
#include "viewer/core/notices.h"

void Notices::add(const QString& text) {
    if (texts_.contains(text))
        return;
    texts_ << text;
    emit added(text);
}
