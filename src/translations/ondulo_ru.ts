<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU" sourcelanguage="ru_RU">
<context>
    <name>TPreviewForm</name>
    <message numerus="yes">
        <source>Звучит на %n полутонов выше</source>
        <translation>
            <numerusform>Звучит на %n полутон выше</numerusform>
            <numerusform>Звучит на %n полутона выше</numerusform>
            <numerusform>Звучит на %n полутонов выше</numerusform>
        </translation>
    </message>
</context>
</TS>
