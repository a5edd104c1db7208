// A check box with the three states the settings store: 0 unchecked, 1 checked, 2 grayed.
#pragma once

#include <QCheckBox>

class CheckBox : public QCheckBox {
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;

    int Value() const;
    // Any value outside 0 to 2 is taken as 0. A change of state emits stateChanged.
    void setValue(long long value);

protected:
    // A click only ever checks or unchecks; grayed comes only from a stored state.
    void nextCheckState() override;
};
