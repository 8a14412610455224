// The toolkit reached through "../", a same-folder header, a widget.
#include "../toolkit/widgets.h"
#include "records.h"
#include <QString>
#include <QWidget>
