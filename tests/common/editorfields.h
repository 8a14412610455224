#pragma once

#include "editor/editsession.h"

#include <QtGlobal>
#include <cstring>

// The field of an editor's table with this list title; a title no field has
// stops the program.
inline int FieldTitled(const EditCatalogue& catalogue, const char* title) {
    for (int field = 0; field < catalogue.fieldCount(); ++field)
        if (std::strcmp(catalogue.look(field).title, title) == 0)
            return field;
    qFatal("no field titled %s", title);
}
