#include "help_form/help_form.h"

#include "ui_help_form.h"

#include "look/look.h"

namespace {

const QString kTab = QStringLiteral("\t");

} // namespace

const std::array<QStringList, 5>& THelpForm::topicTexts() {
    static const std::array<QStringList, 5> texts = {
        QStringList{
            "    Программа предназначена для синтеза звуков и сохранения их в WAV-файлах. ",
        },
        QStringList{
            "     Исходными данными для работы синтезатора являются:",
            kTab + "-- BMP-файл, содержащий графическое изображение формы сигнала (подобно "
                   "огибающей АМ-сигнала);",
            kTab + "-- длительность сигнала в секундах;",
            kTab + "-- количество гармоник, составляющих сигнал (до 10);",
            kTab + "-- частота в Гц и амплитуда в процентах от максимальной громкости (сумма "
                   "амплитуд всех гармоник во ",
            "избежание искажения сигнала должна быть менее 100);",
            kTab + "-- начальный сдвиг фаз для каждой гармоники (в градусах, от 0 до 359);",
            kTab + "-- частота дискретизации для формируемого звука;",
            kTab + "-- формат: моно или стерео;",
            kTab + "-- разрядность: 8 или 16 бит на выборку;",
        },
        QStringList{
            "     Гармоники, модулируемые огибающей, формируются из синусоидалных сигналов "
            "заданной частоты с ",
            "начальным сдвигом фаз. Файл, содержащий графическое изображение огибающей сигнала, ",
            "представляет собой изображение в формате Windows Bitmap (.bmp) фиксированных размеров "
            "(441Х100 пикс.). Он ",
            "должен находиться в том же каталоге, откуда запускается программа. Изображение "
            "обрабатывается снизу, ",
            "первый попавшийся не белый пиксел будет считаться размахом сигнала огибающей в узле. "
            "Между узлами ",
            "амплитуда сигнала аппроксимируется линейной интерполяцией. Для редактирования "
            "графического файла можно ",
            "воспользоваться стандартной программой Windows -- Paint. Предусмотрена возможность "
            "корректировать и ",
            "сохранять изображение непосредственно в оболочке программы Ondulo.",
        },
        QStringList{
            "    Программа не требует установки. Непосредственно после запуска, текущей папкой для "
            "работы будет та, ",
            "откуда была запущена программа. После первого запуска создаются два файла: "
            "default.bmp и default.set, ",
            "используемые в дальнейшем для сохранения изображения и настроек, загружаемых по "
            "умолчанию. ",
            "Синтезированный звуковой файл имеет тоже имя, что и файл изображения, находится в той "
            "же папке. ",
            "Есть возможность сохранить звук под другим именем.",
            "    Для открытия, сохранения и сохранения под другим именем файла изображения есть "
            "соответствующие ",
            "кнопки и пункты меню с \"горячими клавишами\". То же касается и файла настроек "
            "синтеза.",
            "    Проигрыватель используется для пробного проигрывания синтезированного звука, "
            "сохранения его под другим ",
            "именем. Также можно открыть для прослушивания произвольный WAV-файл.  ",
            "    В операционных системах Windows Vista и Windows 7 проигрыватель может не "
            "работать, прослушать ",
            "сгенерированные ",
            "звуки можно в другом аудиопроигрывателе.",
            "     ",
        },
        QStringList{
            "Новая информация и обновления доступны на сайте https://ondulo.example.org.",
            "При обнаружении каких-либо ошибок или для высказывания пожеланий можно писать на "
            "адрес:  "
            "support@ondulo.example.org.",
        },
    };
    return texts;
}

THelpForm::THelpForm(QWidget* parent)
    : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::THelpForm>()) {
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    ondulo::look::apply(this);

    ui->HelpListBox->addItems({"Общие сведения о программе", "Исходные данные", "Принципы работы",
                               "Описание", "Контакты"});
    for (int i = 0; i < ui->HelpListBox->count(); ++i)
        ui->HelpListBox->item(i)->setSizeHint(QSize(0, 13));
    ui->HelpListBox->setCurrentRow(-1);

    panels_ = {ui->HelpMemo, ui->Memo1, ui->Memo2, ui->Memo3, ui->Memo4};
    for (std::size_t i = 0; i < panels_.size(); ++i) {
        panels_[i]->setPlainText(topicTexts()[i].join(QLatin1Char('\n')));
        panels_[i]->setVisible(i == 0);
    }
    connect(ui->HelpListBox, &QListWidget::currentRowChanged, this, &THelpForm::HelpListBoxClick);
    ui->HelpMemo->setFocus();
    ondulo::look::centreOnScreen(this);
}

THelpForm::~THelpForm() = default;

void THelpForm::HelpListBoxClick() {
    ui->HelpMemo->setVisible(true);
    for (std::size_t i = 1; i < panels_.size(); ++i)
        panels_[i]->setVisible(false);
    const int index = ui->HelpListBox->currentRow();
    if (index >= 0 && index < static_cast<int>(panels_.size()))
        panels_[static_cast<std::size_t>(index)]->setVisible(true);
}
