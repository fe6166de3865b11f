/*
 * Shows the library's sounds as a tree and reports the one the user picks. Each showing lists the
 * folders afresh into `sounds_` and rebuilds the tree from it; a sound's item carries its index in
 * that list, which a click turns back into the sound sent with `chosen`. The list and the tree
 * therefore have to be replaced together.
 */
#include "library/library_window.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ondulo {

namespace {

// Set on the items of sounds; headings go without it, which is how a click and the search in
// `fill` tell the two apart.
constexpr int kSoundIndex = Qt::UserRole;

} // namespace

LibraryWindow::LibraryWindow(QWidget* owner, QStringList shipped, QString own)
    : QWidget(owner, Qt::Tool), shipped_(std::move(shipped)), own_(std::move(own)) {
    setObjectName(QStringLiteral("LibraryWindow"));
    setWindowTitle(tr("Библиотека звуков"));
    auto* layout = new QVBoxLayout(this);
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("LibraryTree"));
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(true);
    layout->addWidget(tree_);
    ownLine_ = new QLabel(this);
    ownLine_->setWordWrap(true);
    ownLine_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(ownLine_);
    resize(260, 420);
    connect(tree_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        const QVariant index = item->data(0, kSoundIndex);
        if (index.isValid())
            emit chosen(sounds_.at(index.toInt()));
    });
    connect(tree_, &QTreeWidget::itemClicked, tree_, &QTreeWidget::itemActivated);
}

void LibraryWindow::showListed() {
    fill();
    show();
    raise();
    activateWindow();
}

void LibraryWindow::fill() {
    sounds_ = list_library(shipped_, own_);
    tree_->clear();
    QTreeWidgetItem* mine = nullptr;
    QTreeWidgetItem* group = nullptr;
    QString groupName;
    for (int k = 0; k < sounds_.size(); ++k) {
        const LibrarySound& sound = sounds_[k];
        QTreeWidgetItem* parent = group;
        if (sound.own) {
            if (mine == nullptr)
                mine = new QTreeWidgetItem(tree_, {tr("Мои звуки")});
            parent = mine;
            // A category equal to the own folder's name is taken to mean a sound lying directly in
            // it, which needs no subheading.
            if (sound.category != QDir(own_).dirName()) {
                parent = nullptr;
                // A sound may bear the same text as a category, so children that carry an index
                // are passed over.
                for (int c = 0; c < mine->childCount() && parent == nullptr; ++c)
                    if (mine->child(c)->text(0) == sound.category &&
                        !mine->child(c)->data(0, kSoundIndex).isValid())
                        parent = mine->child(c);
                if (parent == nullptr)
                    parent = new QTreeWidgetItem(mine, {sound.category});
            }
        } else if (group == nullptr || groupName != sound.category) {
            // Comparing with the previous heading is enough, because `list_library` sorts the
            // shipped sounds by category.
            group = parent = new QTreeWidgetItem(tree_, {sound.category});
            groupName = sound.category;
        }
        auto* item = new QTreeWidgetItem(parent, {sound.name});
        item->setData(0, kSoundIndex, k);
        item->setToolTip(0, sound.settings);
    }
    tree_->expandAll();
    ownLine_->setText(
        tr("Мои звуки — пары .set и .bmp в папке %1").arg(QDir::toNativeSeparators(own_)));
}

} // namespace ondulo
