#pragma once

#include <QObject>

namespace ondulo {

/// Keeps every text control of the program from pasting a clipboard that yields nothing.
///
/// On X11 a paste into a text edit while no program owns the clipboard hands the edit data
/// with no format at all, and the toolkit's text control dereferences what it did not get: the
/// program dies. Watching the whole application, this drops a paste (its keys, the middle
/// button's selection paste) whose clipboard offers nothing, before any control sees it. The
/// context menus need no guard: their Paste entry is disabled while the clipboard is empty.
class PasteGuard : public QObject {
    Q_OBJECT
public:
    /// Watches every widget of the application for as long as it lives.
    explicit PasteGuard(QObject* parent = nullptr);

    /// True when the clipboard (or the selection) offers no data in any format.
    static bool clipboardYieldsNothing(bool selection);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace ondulo
