/*
 * Builds a help window from five topics of Russian source text, each a list of lines. The
 * constructor translates every topic, joins its lines and puts the result in a text panel of its
 * own; later selections only change which panels are visible. Position ties the parts together:
 * row i of the list, entry i of the topic texts and entry i of panels_ must mean the same topic,
 * so adding, removing or moving a topic means changing all three.
 */
#include "help_form/help_form.h"

#include "ui_help_form.h"

#include "look/look.h"

namespace {

const QString kTab = QStringLiteral("\t");

// A topic's lines in the window's language; a line's leading tab stays outside its text.
QStringList translatedTopic(const QStringList& lines) {
    QStringList out;
    for (const QString& line : lines) {
        // The translation key is the literal inside QT_TRANSLATE_NOOP, and kTab was added outside
        // it. So a tab followed by "-- формат: моно или стерео;" is looked up without the tab,
        // which is put back afterwards. With the tab left on, the lookup would find nothing and
        // the Russian text would show.
        const bool tab = line.startsWith(kTab);
        const QByteArray source = (tab ? line.mid(1) : line).toUtf8();
        // The plus binds tighter than the stream operator, so tab and translation become one
        // string before they are appended as one line. A text without a translation comes back
        // from tr unchanged.
        out << (tab ? kTab : QString()) + THelpForm::tr(source.constData());
    }
    return out;
}

} // namespace

const std::array<QStringList, 5>& THelpForm::topicTexts() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. The macro only marks a literal for the translation tools and yields it unchanged: the
    // texts stay Russian here, and a window is translated into the language in force when it is
    // constructed. Changing a literal, even by one space, makes a new key that existing
    // translations no longer match.
    static const std::array<QStringList, 5> texts = {
        QStringList{
            QT_TRANSLATE_NOOP(
                "THelpForm",
                "    Программа предназначена для синтеза звуков и сохранения их в WAV-файлах. "),
        },
        QStringList{
            QT_TRANSLATE_NOOP("THelpForm",
                              "     Исходными данными для работы синтезатора являются:"),
            kTab + QT_TRANSLATE_NOOP(
                       "THelpForm",
                       "-- BMP-файл, содержащий графическое изображение формы сигнала (подобно "
                       "огибающей АМ-сигнала);"),
            kTab + QT_TRANSLATE_NOOP("THelpForm", "-- длительность сигнала в секундах;"),
            kTab + QT_TRANSLATE_NOOP("THelpForm",
                                     "-- количество гармоник, составляющих сигнал (до 10);"),
            kTab + QT_TRANSLATE_NOOP(
                       "THelpForm",
                       "-- частота в Гц и амплитуда в процентах от максимальной громкости (сумма "
                       "амплитуд всех гармоник во "),
            QT_TRANSLATE_NOOP("THelpForm", "избежание искажения сигнала должна быть менее 100);"),
            kTab + QT_TRANSLATE_NOOP(
                       "THelpForm",
                       "-- начальный сдвиг фаз для каждой гармоники (в градусах, от 0 до 359);"),
            kTab +
                QT_TRANSLATE_NOOP("THelpForm", "-- частота дискретизации для формируемого звука;"),
            kTab + QT_TRANSLATE_NOOP("THelpForm", "-- формат: моно или стерео;"),
            kTab + QT_TRANSLATE_NOOP("THelpForm", "-- разрядность: 8 или 16 бит на выборку;"),
        },
        QStringList{
            QT_TRANSLATE_NOOP(
                "THelpForm",
                "     Гармоники, модулируемые огибающей, формируются из синусоидалных сигналов "
                "заданной частоты с "),
            QT_TRANSLATE_NOOP("THelpForm", "начальным сдвигом фаз. Файл, содержащий графическое "
                                           "изображение огибающей сигнала, "),
            QT_TRANSLATE_NOOP("THelpForm", "представляет собой изображение в формате Windows "
                                           "Bitmap (.bmp) фиксированных размеров "
                                           "(441Х100 пикс.). Он "),
            QT_TRANSLATE_NOOP(
                "THelpForm",
                "должен находиться в том же каталоге, откуда запускается программа. Изображение "
                "обрабатывается снизу, "),
            QT_TRANSLATE_NOOP("THelpForm", "первый попавшийся не белый пиксел будет считаться "
                                           "размахом сигнала огибающей в узле. "
                                           "Между узлами "),
            QT_TRANSLATE_NOOP(
                "THelpForm",
                "амплитуда сигнала аппроксимируется линейной интерполяцией. Для редактирования "
                "графического файла можно "),
            QT_TRANSLATE_NOOP("THelpForm", "воспользоваться стандартной программой Windows -- "
                                           "Paint. Предусмотрена возможность "
                                           "корректировать и "),
            QT_TRANSLATE_NOOP("THelpForm",
                              "сохранять изображение непосредственно в оболочке программы Ondulo."),
        },
        QStringList{
            QT_TRANSLATE_NOOP("THelpForm", "    Программа не требует установки. Непосредственно "
                                           "после запуска, текущей папкой для "
                                           "работы будет та, "),
            QT_TRANSLATE_NOOP(
                "THelpForm",
                "откуда была запущена программа. После первого запуска создаются два файла: "
                "default.bmp и default.set, "),
            QT_TRANSLATE_NOOP(
                "THelpForm",
                "используемые в дальнейшем для сохранения изображения и настроек, загружаемых по "
                "умолчанию. "),
            QT_TRANSLATE_NOOP("THelpForm", "Синтезированный звуковой файл имеет тоже имя, что и "
                                           "файл изображения, находится в той "
                                           "же папке. "),
            QT_TRANSLATE_NOOP("THelpForm", "Есть возможность сохранить звук под другим именем."),
            QT_TRANSLATE_NOOP("THelpForm", "    Для открытия, сохранения и сохранения под другим "
                                           "именем файла изображения есть "
                                           "соответствующие "),
            QT_TRANSLATE_NOOP(
                "THelpForm",
                "кнопки и пункты меню с \"горячими клавишами\". То же касается и файла настроек "
                "синтеза."),
            QT_TRANSLATE_NOOP(
                "THelpForm",
                "    Проигрыватель используется для пробного проигрывания синтезированного звука, "
                "сохранения его под другим "),
            QT_TRANSLATE_NOOP(
                "THelpForm",
                "именем. Также можно открыть для прослушивания произвольный WAV-файл.  "),
            QT_TRANSLATE_NOOP(
                "THelpForm",
                "    В операционных системах Windows Vista и Windows 7 проигрыватель может не "
                "работать, прослушать "),
            QT_TRANSLATE_NOOP("THelpForm", "сгенерированные "),
            QT_TRANSLATE_NOOP("THelpForm", "звуки можно в другом аудиопроигрывателе."),
            QT_TRANSLATE_NOOP("THelpForm", "     "),
        },
        QStringList{
            QT_TRANSLATE_NOOP(
                "THelpForm",
                "Новая информация и обновления доступны на сайте https://ondulo.example.org."),
            QT_TRANSLATE_NOOP(
                "THelpForm",
                "При обнаружении каких-либо ошибок или для высказывания пожеланий можно писать на "
                "адрес:  "
                "support@ondulo.example.org."),
        },
    };
    return texts;
}

THelpForm::THelpForm(QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::THelpForm>()) {
    ui->setupUi(this);
    // This set replaces the flags given to the base class; it names minimise and close buttons but
    // no maximise button.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    ondulo::look::apply(this);

    ui->HelpListBox->addItems({tr("Общие сведения о программе"), tr("Исходные данные"),
                               tr("Принципы работы"), tr("Описание"), tr("Контакты")});
    // The hint overrides the height the font would give, so a larger font does not make the rows
    // taller than 13 pixels.
    for (int i = 0; i < ui->HelpListBox->count(); ++i)
        ui->HelpListBox->item(i)->setSizeHint(QSize(0, 13));
    // No row is current at the start, so choosing row 0 first is a change too and reaches the
    // slot; currentRowChanged stays silent when the row chosen is already current.
    ui->HelpListBox->setCurrentRow(-1);

    panels_ = {ui->HelpMemo, ui->Memo1, ui->Memo2, ui->Memo3, ui->Memo4};
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        panels_[i]->setPlainText(translatedTopic(topicTexts()[i]).join(QLatin1Char('\n')));
        // Panel 0 alone starts visible, the same state the slot produces when no row is current.
        panels_[i]->setVisible(i == 0);
    }
    // Connected after the list is filled and its row reset, so neither step runs the slot while
    // panels_ is still being set up. The signal's row argument is dropped, as Qt allows; the slot
    // asks the list itself.
    connect(ui->HelpListBox, &QListWidget::currentRowChanged, this, &THelpForm::HelpListBoxClick);
    ui->HelpMemo->setFocus();
    ondulo::look::centreOnScreen(this);
}

// Defaulted here, where ui_help_form.h makes Ui::THelpForm complete: unique_ptr needs the full
// type to delete it.
THelpForm::~THelpForm() = default;

// Resets to the starting state, then shows the panel of the current row. HelpMemo is not hidden
// for other topics: row 3 leaves both HelpMemo and Memo3 visible, so what the user sees depends on
// how the form places them.
void THelpForm::HelpListBoxClick() {
    ui->HelpMemo->setVisible(true);
    for (std::size_t i = 1; i < panels_.size(); ++i)
        panels_[i]->setVisible(false);
    const int index = ui->HelpListBox->currentRow();
    // The row is -1 when nothing is current, and HelpMemo then stays the one visible panel. The
    // sign must be tested before the cast, which would turn -1 into a huge index.
    if (index >= 0 && index < static_cast<int>(panels_.size()))
        panels_[static_cast<std::size_t>(index)]->setVisible(true);
}
