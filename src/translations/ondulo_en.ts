<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="ru_RU">
<context>
    <name>PreviewMidi</name>
    <message>
        <source>MIDI: все входы</source>
        <translation>MIDI: all inputs</translation>
    </message>
    <message>
        <source>MIDI: выключен</source>
        <translation>MIDI: off</translation>
    </message>
    <message>
        <source>нота </source>
        <translation>note </translation>
    </message>
    <message>
        <source>Нота MIDI, на которой звук звучит на своих частотах (60 — до первой октавы)</source>
        <translation>The MIDI note at which the sound plays its own frequencies (60 is middle C)</translation>
    </message>
    <message>
        <source>MIDI: нет системы MIDI</source>
        <translation>MIDI: no MIDI system</translation>
    </message>
</context>
<context>
    <name>QLineEdit</name>
    <message>
        <source>&amp;Paste</source>
        <translation>&amp;Paste</translation>
    </message>
</context>
<context>
    <name>TAboutBox</name>
    <message>
        <source>О программе</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Ondulo</source>
        <translation>Ondulo</translation>
    </message>
    <message>
        <source>Версия 1.0</source>
        <translation>Version 1.0</translation>
    </message>
    <message>
        <source>© Ondulo, 2026</source>
        <translation>© Ondulo, 2026</translation>
    </message>
    <message>
        <source>Синтезатор звуков</source>
        <translation>Sound synthesizer</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>TF1</name>
    <message>
        <source>Ondulo</source>
        <translation>Ondulo</translation>
    </message>
    <message>
        <source>Открыть BMP-файл</source>
        <translation>Open BMP file</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Сохранить как...</source>
        <translation>Save as...</translation>
    </message>
    <message>
        <source>BMP-файл</source>
        <translation>BMP file</translation>
    </message>
    <message>
        <source>Имя BMP-файла</source>
        <translation>Name of the BMP file</translation>
    </message>
    <message>
        <source>Очистить</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>рисовать: 
левая кноп- 
ка мыши
стирать: 
правая кноп- 
ка мыши</source>
        <translation>draw: 
left mouse 
button
erase: 
right mouse 
button</translation>
    </message>
    <message>
        <source>     Частота дискретизации,</source>
        <translation>     Sample           rate,</translation>
    </message>
    <message>
        <source>Гц</source>
        <translation>Hz</translation>
    </message>
    <message>
        <source>8000</source>
        <translation>8000</translation>
    </message>
    <message>
        <source>11025</source>
        <translation>11025</translation>
    </message>
    <message>
        <source>12000</source>
        <translation>12000</translation>
    </message>
    <message>
        <source>16000</source>
        <translation>16000</translation>
    </message>
    <message>
        <source>22050</source>
        <translation>22050</translation>
    </message>
    <message>
        <source>24000</source>
        <translation>24000</translation>
    </message>
    <message>
        <source>32000</source>
        <translation>32000</translation>
    </message>
    <message>
        <source>44100</source>
        <translation>44100</translation>
    </message>
    <message>
        <source>48000</source>
        <translation>48000</translation>
    </message>
    <message>
        <source>Длительность,</source>
        <translation>Duration,</translation>
    </message>
    <message>
        <source>с</source>
        <translation>s</translation>
    </message>
    <message>
        <source>1</source>
        <translation>1</translation>
    </message>
    <message>
        <source>Режим</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>моно</source>
        <translation>mono</translation>
    </message>
    <message>
        <source>стерео</source>
        <translation>stereo</translation>
    </message>
    <message>
        <source>Разрядность</source>
        <translation>Bit depth</translation>
    </message>
    <message>
        <source>8 бит</source>
        <translation>8 bits</translation>
    </message>
    <message>
        <source>16 бит</source>
        <translation>16 bits</translation>
    </message>
    <message>
        <source>Загрузить настройки</source>
        <translation>Load settings</translation>
    </message>
    <message>
        <source>Сохранить настройки</source>
        <translation>Save settings</translation>
    </message>
    <message>
        <source>Файл настроек: </source>
        <translation>Settings file: </translation>
    </message>
    <message>
        <source>Параметры гармоник</source>
        <translation>Harmonics</translation>
    </message>
    <message>
        <source>Кол- во</source>
        <translation>Count</translation>
    </message>
    <message>
        <source>Частота,         Гц</source>
        <translation>Frequency,         Hz</translation>
    </message>
    <message>
        <source>   Амплитуда   (в % от макс.)</source>
        <translation>   Amplitude   (% of max.)</translation>
    </message>
    <message>
        <source>   Фаза   (0..359)</source>
        <translation>   Phase   (0..359)</translation>
    </message>
    <message>
        <source>1.</source>
        <translation>1.</translation>
    </message>
    <message>
        <source>2.</source>
        <translation>2.</translation>
    </message>
    <message>
        <source>3.</source>
        <translation>3.</translation>
    </message>
    <message>
        <source>4.</source>
        <translation>4.</translation>
    </message>
    <message>
        <source>5.</source>
        <translation>5.</translation>
    </message>
    <message>
        <source>6.</source>
        <translation>6.</translation>
    </message>
    <message>
        <source>7.</source>
        <translation>7.</translation>
    </message>
    <message>
        <source>8.</source>
        <translation>8.</translation>
    </message>
    <message>
        <source>9.</source>
        <translation>9.</translation>
    </message>
    <message>
        <source>10.</source>
        <translation>10.</translation>
    </message>
    <message>
        <source>Синтез:</source>
        <translation>Synthesis:</translation>
    </message>
    <message>
        <source>0%                           50%                     100%</source>
        <translation>0%                           50%                     100%</translation>
    </message>
    <message>
        <source>Старт</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Проигрыватель</source>
        <translation>Player</translation>
    </message>
    <message>
        <source>WAV-файл: </source>
        <translation>WAV file: </translation>
    </message>
    <message>
        <source>Сохранить звук как...</source>
        <translation>Save sound as...</translation>
    </message>
    <message>
        <source>0.0</source>
        <translation>0.0</translation>
    </message>
    <message>
        <source>Воспроизвести</source>
        <translation>Play</translation>
    </message>
    <message>
        <source>Пауза</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Стоп</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>----------</source>
        <translation>----------</translation>
    </message>
    <message>
        <source>Выход</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Открыть</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Настройки</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Справка</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Открыть &amp;BMP-файл...</source>
        <translation>Open &amp;BMP file...</translation>
    </message>
    <message>
        <source>Ctrl+B</source>
        <translation>Ctrl+B</translation>
    </message>
    <message>
        <source>Открыть файл настроек звука...</source>
        <translation>Open sound settings file...</translation>
    </message>
    <message>
        <source>Ctrl+O</source>
        <translation>Ctrl+O</translation>
    </message>
    <message>
        <source>Открыть &amp;WAV-файл...</source>
        <translation>Open &amp;WAV file...</translation>
    </message>
    <message>
        <source>Ctrl+W</source>
        <translation>Ctrl+W</translation>
    </message>
    <message>
        <source>Сохранить B&amp;MP-файл</source>
        <translation>Save B&amp;MP file</translation>
    </message>
    <message>
        <source>Ctrl+M</source>
        <translation>Ctrl+M</translation>
    </message>
    <message>
        <source>Сохранить B&amp;MP-файл как...</source>
        <translation>Save B&amp;MP file as...</translation>
    </message>
    <message>
        <source>Ctrl+Alt+M</source>
        <translation>Ctrl+Alt+M</translation>
    </message>
    <message>
        <source>Сохранить файл настроек звука</source>
        <translation>Save sound settings file</translation>
    </message>
    <message>
        <source>Ctrl+S</source>
        <translation>Ctrl+S</translation>
    </message>
    <message>
        <source>Сохранить файл настроек звука как...</source>
        <translation>Save sound settings file as...</translation>
    </message>
    <message>
        <source>Ctrl+Alt+S</source>
        <translation>Ctrl+Alt+S</translation>
    </message>
    <message>
        <source>Сохранить WAV-файл как...</source>
        <translation>Save WAV file as...</translation>
    </message>
    <message>
        <source>Ctrl+V</source>
        <translation>Ctrl+V</translation>
    </message>
    <message>
        <source>Помощь</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>F1</source>
        <translation>F1</translation>
    </message>
    <message>
        <source>О программе</source>
        <translation>About</translation>
    </message>
</context>
<context>
    <name>THelpForm</name>
    <message>
        <source>Помощь</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>    Программа предназначена для синтеза звуков и сохранения их в WAV-файлах. </source>
        <translation>    The program synthesises sounds and saves them in WAV files. </translation>
    </message>
    <message>
        <source>     Исходными данными для работы синтезатора являются:</source>
        <translation>     The synthesiser works from:</translation>
    </message>
    <message>
        <source>-- BMP-файл, содержащий графическое изображение формы сигнала (подобно огибающей АМ-сигнала);</source>
        <translation>-- a BMP file holding a picture of the signal&apos;s shape (like the envelope of an AM signal);</translation>
    </message>
    <message>
        <source>-- длительность сигнала в секундах;</source>
        <translation>-- the signal&apos;s duration in seconds;</translation>
    </message>
    <message>
        <source>-- количество гармоник, составляющих сигнал (до 10);</source>
        <translation>-- the number of harmonics that make up the signal (up to 10);</translation>
    </message>
    <message>
        <source>-- частота в Гц и амплитуда в процентах от максимальной громкости (сумма амплитуд всех гармоник во </source>
        <translation>-- the frequency in Hz and the amplitude in per cent of full volume (to keep the signal from distorting, </translation>
    </message>
    <message>
        <source>избежание искажения сигнала должна быть менее 100);</source>
        <translation>the amplitudes of all harmonics must add up to less than 100);</translation>
    </message>
    <message>
        <source>-- начальный сдвиг фаз для каждой гармоники (в градусах, от 0 до 359);</source>
        <translation>-- the start phase of each harmonic (in degrees, 0 to 359);</translation>
    </message>
    <message>
        <source>-- частота дискретизации для формируемого звука;</source>
        <translation>-- the sample rate of the sound made;</translation>
    </message>
    <message>
        <source>-- формат: моно или стерео;</source>
        <translation>-- the format: mono or stereo;</translation>
    </message>
    <message>
        <source>-- разрядность: 8 или 16 бит на выборку;</source>
        <translation>-- the bit depth: 8 or 16 bits a sample;</translation>
    </message>
    <message>
        <source>     Гармоники, модулируемые огибающей, формируются из синусоидалных сигналов заданной частоты с </source>
        <translation>     The harmonics, modulated by the envelope, are sine signals of the given frequency with </translation>
    </message>
    <message>
        <source>начальным сдвигом фаз. Файл, содержащий графическое изображение огибающей сигнала, </source>
        <translation>a start phase. The file that holds the picture of the signal&apos;s envelope </translation>
    </message>
    <message>
        <source>представляет собой изображение в формате Windows Bitmap (.bmp) фиксированных размеров (441Х100 пикс.). Он </source>
        <translation>is a Windows Bitmap (.bmp) picture of a fixed size (441×100 pixels). It </translation>
    </message>
    <message>
        <source>должен находиться в том же каталоге, откуда запускается программа. Изображение обрабатывается снизу, </source>
        <translation>must lie in the folder the program is started from. The picture is read from the bottom up: </translation>
    </message>
    <message>
        <source>первый попавшийся не белый пиксел будет считаться размахом сигнала огибающей в узле. Между узлами </source>
        <translation>the first pixel that is not white is the envelope&apos;s level at that node. Between the nodes </translation>
    </message>
    <message>
        <source>амплитуда сигнала аппроксимируется линейной интерполяцией. Для редактирования графического файла можно </source>
        <translation>the amplitude is interpolated linearly. To edit the picture file you can </translation>
    </message>
    <message>
        <source>воспользоваться стандартной программой Windows -- Paint. Предусмотрена возможность корректировать и </source>
        <translation>use the standard Windows program, Paint. You can also correct and </translation>
    </message>
    <message>
        <source>сохранять изображение непосредственно в оболочке программы Ondulo.</source>
        <translation>save the picture directly in Ondulo itself.</translation>
    </message>
    <message>
        <source>    Программа не требует установки. Непосредственно после запуска, текущей папкой для работы будет та, </source>
        <translation>    The program needs no installation. Right after it starts, it works in the folder </translation>
    </message>
    <message>
        <source>откуда была запущена программа. После первого запуска создаются два файла: default.bmp и default.set, </source>
        <translation>it was started from. The first start creates two files, default.bmp and default.set, </translation>
    </message>
    <message>
        <source>используемые в дальнейшем для сохранения изображения и настроек, загружаемых по умолчанию. </source>
        <translation>which from then on keep the picture and the settings loaded by default. </translation>
    </message>
    <message>
        <source>Синтезированный звуковой файл имеет тоже имя, что и файл изображения, находится в той же папке. </source>
        <translation>The synthesised sound file has the name of the picture file and lies in the same folder. </translation>
    </message>
    <message>
        <source>Есть возможность сохранить звук под другим именем.</source>
        <translation>The sound can be saved under another name.</translation>
    </message>
    <message>
        <source>    Для открытия, сохранения и сохранения под другим именем файла изображения есть соответствующие </source>
        <translation>    To open the picture file, to save it and to save it under another name there are </translation>
    </message>
    <message>
        <source>кнопки и пункты меню с &quot;горячими клавишами&quot;. То же касается и файла настроек синтеза.</source>
        <translation>buttons and menu items with shortcut keys. The same goes for the synthesis settings file.</translation>
    </message>
    <message>
        <source>    Проигрыватель используется для пробного проигрывания синтезированного звука, сохранения его под другим </source>
        <translation>    The player plays the synthesised sound for a trial and saves it under another </translation>
    </message>
    <message>
        <source>именем. Также можно открыть для прослушивания произвольный WAV-файл.  </source>
        <translation>name. Any WAV file can be opened and listened to as well.  </translation>
    </message>
    <message>
        <source>    В операционных системах Windows Vista и Windows 7 проигрыватель может не работать, прослушать </source>
        <translation>    On Windows Vista and Windows 7 the player may not work; the </translation>
    </message>
    <message>
        <source>сгенерированные </source>
        <translation>generated </translation>
    </message>
    <message>
        <source>звуки можно в другом аудиопроигрывателе.</source>
        <translation>sounds can be played in another audio player.</translation>
    </message>
    <message>
        <source>     </source>
        <translation>     </translation>
    </message>
    <message>
        <source>Новая информация и обновления доступны на сайте https://ondulo.example.org.</source>
        <translation>News and updates are at https://ondulo.example.org.</translation>
    </message>
    <message>
        <source>При обнаружении каких-либо ошибок или для высказывания пожеланий можно писать на адрес:  support@ondulo.example.org.</source>
        <translation>To report a fault or make a wish, write to:  support@ondulo.example.org.</translation>
    </message>
    <message>
        <source>Общие сведения о программе</source>
        <translation>About the program</translation>
    </message>
    <message>
        <source>Исходные данные</source>
        <translation>Input</translation>
    </message>
    <message>
        <source>Принципы работы</source>
        <translation>How it works</translation>
    </message>
    <message>
        <source>Описание</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Контакты</source>
        <translation>Contacts</translation>
    </message>
</context>
<context>
    <name>TPreviewForm</name>
    <message>
        <source>Прослушивание</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>Играть (F5)</source>
        <translation>Play (F5)</translation>
    </message>
    <message>
        <source>Стоп</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Повтор</source>
        <translation>Repeat</translation>
    </message>
    <message>
        <source>С места правки</source>
        <translation>From the edit</translation>
    </message>
    <message>
        <source>Ждём звуковой сервер… (F5 — стоп)</source>
        <translation>Waiting for the sound server… (F5: stop)</translation>
    </message>
    <message>
        <source>Звук не выводится: %1. F5 — попробовать снова</source>
        <translation>No sound comes out: %1. F5: try again</translation>
    </message>
    <message>
        <source>Связь со звуковым сервером потеряна. F5 — попробовать снова</source>
        <translation>The sound server was lost. F5: try again</translation>
    </message>
    <message>
        <source>Звучит</source>
        <translation>Playing</translation>
    </message>
    <message numerus="yes">
        <source>Звучит на %n полутонов выше</source>
        <translation>
            <numerusform>Playing %n semitone higher</numerusform>
            <numerusform>Playing %n semitones higher</numerusform>
        </translation>
    </message>
    <message>
        <source>; не слышна гармоника %1</source>
        <translation>; harmonic %1 is not heard</translation>
    </message>
    <message>
        <source>; не слышны гармоники %1</source>
        <translation>; harmonics %1 are not heard</translation>
    </message>
    <message>
        <source>: выше половины частоты дискретизации</source>
        <translation>: above half the sample rate</translation>
    </message>
    <message>
        <source> (F5 — стоп)</source>
        <translation> (F5: stop)</translation>
    </message>
    <message>
        <source>Тихо: ноты отпущены (F5 — стоп)</source>
        <translation>Silent: the notes are released (F5: stop)</translation>
    </message>
    <message>
        <source>Доиграно до конца (F5 — стоп)</source>
        <translation>Played to the end (F5: stop)</translation>
    </message>
    <message>
        <source>Остановлено (F5 — играть)</source>
        <translation>Stopped (F5: play)</translation>
    </message>
    <message>
        <source>%1 с, узел %2, задержка вывода %3 мс</source>
        <translation>%1 s, node %2, output latency %3 ms</translation>
    </message>
</context>
<context>
    <name>ondulo::BackgroundWork</name>
    <message>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>ondulo::ExploreMenu</name>
    <message>
        <source>Звук</source>
        <translation>Sound</translation>
    </message>
    <message>
        <source>Случайный звук</source>
        <translation>Random sound</translation>
    </message>
    <message>
        <source>Мутация</source>
        <translation>Mutate</translation>
    </message>
    <message>
        <source>Категория случайного звука</source>
        <translation>Random sound category</translation>
    </message>
    <message>
        <source>Не менять</source>
        <translation>Keep</translation>
    </message>
    <message>
        <source>Гармоника %1</source>
        <translation>Harmonic %1</translation>
    </message>
    <message>
        <source>Огибающая</source>
        <translation>Envelope</translation>
    </message>
    <message>
        <source>Длительность</source>
        <translation>Duration</translation>
    </message>
    <message>
        <source>Частота, каналы и разрядность</source>
        <translation>Rate, channels and bit depth</translation>
    </message>
    <message>
        <source>Библиотека звуков…</source>
        <translation>Sound library…</translation>
    </message>
</context>
<context>
    <name>ondulo::FileCommands</name>
    <message>
        <source>Открыть звук для анализа...</source>
        <translation>Open a sound for analysis...</translation>
    </message>
    <message>
        <source>Файл настроек: </source>
        <translation>Settings file: </translation>
    </message>
    <message>
        <source>WAV-файл: </source>
        <translation>WAV file: </translation>
    </message>
    <message>
        <source>Не выбран файл в формате Windows Bitmap (*.bmp)</source>
        <translation>No Windows Bitmap file (*.bmp) is chosen</translation>
    </message>
    <message>
        <source>Не выбран файл настроек звука (*.set)</source>
        <translation>No sound settings file (*.set) is chosen</translation>
    </message>
    <message>
        <source>Файл %1 не открыт: открываются только BMP-файлы (*.bmp), файлы настроек звука (*.set), WAV-файлы (*.wav) и, для анализа, звуковые файлы (FLAC, Ogg, Opus, MP3, AIFF…)</source>
        <translation>File %1 is not opened: only BMP files (*.bmp), sound settings files (*.set), WAV files (*.wav) and, for analysis, sound files (FLAC, Ogg, Opus, MP3, AIFF…) open</translation>
    </message>
</context>
<context>
    <name>ondulo::FileDialog</name>
    <message>
        <source>Звуковые файлы (*.wav)</source>
        <translation>Sound files (*.wav)</translation>
    </message>
    <message>
        <source>Звуковые файлы (*.wav *.flac *.ogg *.oga *.opus *.mp3 *.aif *.aiff *.aifc *.au *.snd *.caf *.w64 *.rf64)</source>
        <translation>Sound files (*.wav *.flac *.ogg *.oga *.opus *.mp3 *.aif *.aiff *.aifc *.au *.snd *.caf *.w64 *.rf64)</translation>
    </message>
    <message>
        <source>Инструмент сэмплера (*.sf2 *.sfz)</source>
        <translation>Sampler instrument (*.sf2 *.sfz)</translation>
    </message>
</context>
<context>
    <name>ondulo::InstrumentExport</name>
    <message>
        <source>Экспорт инструмента…</source>
        <translation>Export instrument…</translation>
    </message>
    <message>
        <source>Звук как инструмент сэмплера: SoundFont 2 или SFZ</source>
        <translation>The sound as a sampler instrument: SoundFont 2 or SFZ</translation>
    </message>
    <message>
        <source>звук</source>
        <translation>sound</translation>
    </message>
    <message>
        <source>Инструмент сохраняется в файл SoundFont 2 (.sf2) или SFZ (.sfz), а не в %1</source>
        <translation>An instrument is saved as a SoundFont 2 (.sf2) or SFZ (.sfz) file, not as %1</translation>
    </message>
    <message>
        <source>Экспорт инструмента</source>
        <translation>Export instrument</translation>
    </message>
    <message>
        <source>Инструмент «%1»…</source>
        <translation>Instrument “%1”…</translation>
    </message>
</context>
<context>
    <name>ondulo::LanguageMenu</name>
    <message>
        <source>Язык</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>Русский</source>
        <translation>Russian</translation>
    </message>
    <message>
        <source>Ondulo заговорит по-английски со следующего запуска.</source>
        <translation>Ondulo will speak English from its next start.</translation>
    </message>
    <message>
        <source>Ondulo заговорит по-русски со следующего запуска.</source>
        <translation>Ondulo will speak Russian from its next start.</translation>
    </message>
</context>
<context>
    <name>ondulo::LibraryWindow</name>
    <message>
        <source>Библиотека звуков</source>
        <translation>Sound library</translation>
    </message>
    <message>
        <source>Мои звуки</source>
        <translation>My sounds</translation>
    </message>
    <message>
        <source>Мои звуки — пары .set и .bmp в папке %1</source>
        <translation>My sounds: pairs of .set and .bmp files in the folder %1</translation>
    </message>
</context>
<context>
    <name>ondulo::PictureBox</name>
    <message>
        <source>Узел %1
Уровень огибающей: %2 %
Высота курсора: %3 %
%4</source>
        <translation>Node %1
Envelope level: %2 %
Cursor height: %3 %
%4</translation>
    </message>
</context>
<context>
    <name>ondulo::PlayerPanel</name>
    <message>
        <source>Пауза</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Продолжить</source>
        <translation>Resume</translation>
    </message>
</context>
<context>
    <name>ondulo::PreviewHint</name>
    <message>
        <source>F5 — прослушать, ничего не записывая</source>
        <translation>F5: listen without writing anything</translation>
    </message>
</context>
<context>
    <name>ondulo::PulseDevice</name>
    <message>
        <source>звуковой сервер не запущен</source>
        <translation>the sound server is not running</translation>
    </message>
    <message>
        <source>звуковой сервер не даёт доступа</source>
        <translation>the sound server refuses access</translation>
    </message>
    <message>
        <source>звуковой сервер не ответил вовремя</source>
        <translation>the sound server did not answer in time</translation>
    </message>
    <message>
        <source>связь со звуковым сервером прервана</source>
        <translation>the connection to the sound server broke</translation>
    </message>
    <message>
        <source>ошибка звукового сервера (%1)</source>
        <translation>sound server error (%1)</translation>
    </message>
    <message>
        <source>вывод звука не запускается</source>
        <translation>sound output does not start</translation>
    </message>
    <message>
        <source>Прослушивание</source>
        <translation>Preview</translation>
    </message>
    <message>
        <source>ждём звуковой сервер…</source>
        <translation>waiting for the sound server…</translation>
    </message>
</context>
<context>
    <name>ondulo::RefusalText</name>
    <message>
        <source>Разрядность %1 бит не поддерживается: звук может быть 8- или 16-битным.</source>
        <translation>A bit depth of %1 bits is not supported: a sound has 8 or 16 bits.</translation>
    </message>
    <message>
        <source>Число каналов %1 не поддерживается: звук может быть моно (1) или стерео (2).</source>
        <translation>%1 channels are not supported: a sound is mono (1) or stereo (2).</translation>
    </message>
    <message>
        <source>Частота дискретизации %1 Гц недопустима: она должна быть больше нуля.</source>
        <translation>A sample rate of %1 Hz is not allowed: it must be above zero.</translation>
    </message>
    <message>
        <source>Длительность %1 сек недопустима: она не может быть отрицательной.</source>
        <translation>A duration of %1 s is not allowed: it cannot be negative.</translation>
    </message>
    <message>
        <source>Частота дискретизации %1 Гц слишком велика для WAV-файла.</source>
        <translation>A sample rate of %1 Hz is too high for a WAV file.</translation>
    </message>
    <message>
        <source>Звук слишком велик для WAV-файла: %1 байт данных, а WAV-файл вмещает не более %2. Уменьшите длительность или частоту дискретизации.</source>
        <translation>The sound is too large for a WAV file: %1 bytes of data, and a WAV file holds at most %2. Shorten the duration or lower the sample rate.</translation>
    </message>
</context>
<context>
    <name>ondulo::SettingsPanel</name>
    <message>
        <source>Частота дискретизации: </source>
        <translation>Sample rate: </translation>
    </message>
    <message>
        <source>частота дискретизации: </source>
        <translation>sample rate: </translation>
    </message>
    <message>
        <source> Гц</source>
        <translation> Hz</translation>
    </message>
    <message>
        <source>число каналов: %1; разрядность: %2 бит</source>
        <translation>channels: %1; bit depth: %2 bits</translation>
    </message>
    <message>
        <source>длительность %1 сек, число гармоник %2</source>
        <translation>duration %1 s, harmonics %2</translation>
    </message>
    <message>
        <source>Введите цифру в позиции: </source>
        <translation>Enter a digit at position: </translation>
    </message>
</context>
<context>
    <name>ondulo::SoundAnalysis</name>
    <message>
        <source>Файла %1 нет</source>
        <translation>There is no file %1</translation>
    </message>
    <message>
        <source>%1 — это папка, а не звук</source>
        <translation>%1 is a folder, not a sound</translation>
    </message>
    <message>
        <source>%1 — это не файл, а канал или устройство</source>
        <translation>%1 is not a file but a pipe or a device</translation>
    </message>
    <message>
        <source>Файл %1 не открывается: %2</source>
        <translation>File %1 does not open: %2</translation>
    </message>
    <message>
        <source>Файл %1 не открыт для анализа: это не звук, или звук в формате, который не читается</source>
        <translation>File %1 is not opened for analysis: it is not a sound, or a sound in a format that cannot be read</translation>
    </message>
    <message>
        <source>В файле %1 нет звука: в нём ни одного кадра</source>
        <translation>File %1 holds no sound: not a single frame</translation>
    </message>
    <message>
        <source>Звук %1 слишком короткий для анализа: %2 кадров, а в картинке %3 столбец</source>
        <translation>Sound %1 is too short for analysis: %2 frames, and the picture has %3 columns</translation>
    </message>
    <message>
        <source>Звук %1 слишком длинный для анализа (кадров: %2), а анализируются звуки не длиннее %3 кадров (%4 с при 44100 Гц)</source>
        <translation>Sound %1 is too long for analysis (%2 frames): sounds of at most %3 frames (%4 s at 44100 Hz) are analysed</translation>
    </message>
    <message>
        <source>Звук %1 не открыт для анализа: в кадре %2 отсчёт — не число</source>
        <translation>Sound %1 is not opened for analysis: a sample in frame %2 is not a number</translation>
    </message>
    <message>
        <source>Звук %1 не открыт для анализа: частоту дискретизации %2 Гц нельзя задать в настройках</source>
        <translation>Sound %1 is not opened for analysis: a sample rate of %2 Hz cannot be set in the settings</translation>
    </message>
    <message>
        <source>Анализ звука</source>
        <translation>Sound analysis</translation>
    </message>
    <message>
        <source>Анализ звука «%1»…</source>
        <translation>Analysing the sound “%1”…</translation>
    </message>
    <message>
        <source>Звук %1 не проанализирован: %2</source>
        <translation>Sound %1 is not analysed: %2</translation>
    </message>
    <message>
        <source>совпадение полное</source>
        <translation>exact match</translation>
    </message>
    <message>
        <source>совпадение %1 дБ</source>
        <translation>match %1 dB</translation>
    </message>
    <message>
        <source>ничего из этого звука не передаётся</source>
        <translation>nothing of this sound is carried</translation>
    </message>
    <message>
        <source> — передаётся слишком мало звука</source>
        <translation>: too little of the sound is carried</translation>
    </message>
    <message>
        <source>; звук громче полной шкалы, подобран на %1 дБ тише</source>
        <translation>; the sound is louder than full scale, fitted %1 dB quieter</translation>
    </message>
    <message>
        <source>шум</source>
        <translation>noise</translation>
    </message>
    <message>
        <source>тоны, затухающие по-разному</source>
        <translation>partials decaying apart</translation>
    </message>
    <message>
        <source>начало не с нуля</source>
        <translation>a start above zero</translation>
    </message>
    <message>
        <source>меняющаяся высота тона</source>
        <translation>pitch moving</translation>
    </message>
    <message>
        <source>; не передаются: </source>
        <translation>; not carried: </translation>
    </message>
</context>
<context>
    <name>ondulo::SoundCategory</name>
    <message>
        <source>Колокол</source>
        <translation>Bell</translation>
    </message>
    <message>
        <source>Щипок</source>
        <translation>Pluck</translation>
    </message>
    <message>
        <source>Сигнал</source>
        <translation>Blip</translation>
    </message>
    <message>
        <source>Лазер</source>
        <translation>Laser</translation>
    </message>
    <message>
        <source>Нарастание</source>
        <translation>Swell</translation>
    </message>
    <message>
        <source>Удар</source>
        <translation>Hit</translation>
    </message>
    <message>
        <source>Аккорд</source>
        <translation>Chord</translation>
    </message>
    <message>
        <source>Биения</source>
        <translation>Beats</translation>
    </message>
</context>
<context>
    <name>ondulo::SynthesisRunner</name>
    <message>
        <source>Переполнение: у %1 из %2 выборок сумма гармоник вышла за пределы и «перевернулась» (пик %3 % полной шкалы), звук искажён</source>
        <translation>Overflow: in %1 of %2 samples the sum of the harmonics left the range and “wrapped around” (peak %3 % of full scale); the sound is distorted</translation>
    </message>
    <message>
        <source>Выберите BMP-файл для обработки</source>
        <translation>Choose a BMP file to process</translation>
    </message>
    <message>
        <source>сгенерировано выборок: %1</source>
        <translation>samples generated: %1</translation>
    </message>
    <message>
        <source>Наибольшая сумма гармоник: %1 % полной шкалы</source>
        <translation>Highest sum of the harmonics: %1 % of full scale</translation>
    </message>
    <message>
        <source>
Внимание: сумма выйдет за пределы выборки, выборки «перевернутся», и звук будет искажён</source>
        <translation>
Warning: the sum will leave the sample range, the samples will “wrap around”, and the sound will be distorted</translation>
    </message>
</context>
</TS>
