/*
 * Builds the menu once, in the constructor, and from then on only records choices and passes
 * requests on. Ticking a category or a lock changes a member and makes no sound by itself; the
 * three commands go out as signals, and whoever handles them reads the choices through `category`
 * and `locks`.
 */
#include "main_form/explore_menu.h"

#include "texts/category_title.h"

#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

namespace ondulo {

namespace {

// Ties a tick to `lock` by reference, so the flag has to stay in place for as long as the action
// can be toggled. The action starts unticked whatever `lock` holds, so the two agree from the
// start only if it is false.
QAction* lockAction(QMenu* menu, const QString& text, bool& lock) {
    QAction* action = menu->addAction(text);
    action->setCheckable(true);
    QObject::connect(action, &QAction::toggled, menu, [&lock](bool on) { lock = on; });
    return action;
}

} // namespace

ExploreMenu::ExploreMenu(QMenuBar* bar, QAction* before) : QObject(bar) {
    auto* menu = new QMenu(tr("Звук"), bar);
    menu->setObjectName(QStringLiteral("sound_menu"));
    bar->insertMenu(before, menu);

    randomAction = menu->addAction(tr("Случайный звук"));
    randomAction->setObjectName(QStringLiteral("random_sound"));
    randomAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(randomAction, &QAction::triggered, this, &ExploreMenu::randomiseRequested);
    mutateAction = menu->addAction(tr("Мутация"));
    mutateAction->setObjectName(QStringLiteral("mutate_sound"));
    mutateAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    connect(mutateAction, &QAction::triggered, this, &ExploreMenu::mutateRequested);

    QMenu* categories = menu->addMenu(tr("Категория случайного звука"));
    categories->menuAction()->setObjectName(QStringLiteral("sound_category"));
    // The group is exclusive by default: ticking one category unticks the one before.
    auto* group = new QActionGroup(categories);
    for (const SoundCategory category : kSoundCategories) {
        QAction* action = categories->addAction(category_title_text(category));
        action->setCheckable(true);
        // Shows the initial choice; `setChecked` does not emit `triggered`, so `category_` is
        // written only when the user picks.
        action->setChecked(category == category_);
        group->addAction(action);
        connect(action, &QAction::triggered, this, [this, category] { category_ = category; });
    }

    QMenu* locks = menu->addMenu(tr("Не менять"));
    locks->menuAction()->setObjectName(QStringLiteral("sound_locks"));
    // Captions count from 1 and rows from 0: «Гармоника 1» locks `rows[0]`.
    for (std::size_t k = 0; k < locks_.rows.size(); ++k)
        lockAction(locks, tr("Гармоника %1").arg(k + 1), locks_.rows[k]);
    locks->addSeparator();
    lockAction(locks, tr("Огибающая"), locks_.envelope);
    lockAction(locks, tr("Длительность"), locks_.duration);
    lockAction(locks, tr("Частота, каналы и разрядность"), locks_.format);

    menu->addSeparator();
    libraryAction = menu->addAction(tr("Библиотека звуков…"));
    libraryAction->setObjectName(QStringLiteral("sound_library"));
    libraryAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    connect(libraryAction, &QAction::triggered, this, &ExploreMenu::libraryRequested);
}

} // namespace ondulo
