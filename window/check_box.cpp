/*
 * Maps the three check states to the numbers 0, 1 and 2 and back, and replaces Qt's own order of
 * states on a click.
 */
#include "check_box.h"

int CheckBox::Value() const {
    switch (checkState()) {
        case Qt::Checked:
            return 1;
        case Qt::PartiallyChecked:
            return 2;
        case Qt::Unchecked:
            break;
    }
    return 0;
}

void CheckBox::setValue(long long value) {
    switch (value) {
        case 1:
            setCheckState(Qt::Checked);
            break;
        case 2:
            setCheckState(Qt::PartiallyChecked);
            break;
        default:
            setCheckState(Qt::Unchecked);
            break;
    }
}

void CheckBox::nextCheckState() {
    // A grayed box becomes checked, as an unchecked one does.
    setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}
