#include "main_form/radio_group_focus.h"

#include <QButtonGroup>
#include <QRadioButton>

namespace ondulo {

RadioGroupFocus::RadioGroupFocus(QList<QRadioButton*> buttons, QObject* parent)
    : QObject(parent), buttons_(std::move(buttons)) {
    // An explicit group: otherwise the toolkit counts every radio button below the parent
    // widget as one group, those in nested group boxes too, and Tab never reaches them.
    auto* group = new QButtonGroup(this);
    for (QRadioButton* button : buttons_)
        group->addButton(button);
    for (QRadioButton* button : buttons_)
        connect(button, &QRadioButton::toggled, this, &RadioGroupFocus::update);
    update();
}

void RadioGroupFocus::update() {
    QRadioButton* stop = nullptr;
    for (QRadioButton* button : buttons_)
        if (button->isChecked() && button->isEnabled())
            stop = button;
    for (QRadioButton* button : buttons_)
        if (stop == nullptr && button->isEnabled())
            stop = button;
    // The others still take a click, and the arrow keys reach them.
    for (QRadioButton* button : buttons_)
        button->setFocusPolicy(button == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

} // namespace ondulo
