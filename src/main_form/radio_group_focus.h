#pragma once

#include <QList>
#include <QObject>

class QRadioButton;

namespace ondulo {

/// Makes a group of radio buttons one Tab stop, as users of desktop programs expect: Tab enters
/// the group at its ticked button (at its first enabled one while none of them is ticked), and
/// the arrow keys move inside it. The group's place in the tab order stays where it was.
class RadioGroupFocus : public QObject {
    Q_OBJECT
public:
    /// Watches `buttons`, an exclusive group; owned by `parent`.
    RadioGroupFocus(QList<QRadioButton*> buttons, QObject* parent);

private:
    void update();

    QList<QRadioButton*> buttons_;
};

} // namespace ondulo
