#include "texts/refusal_text.h"

#include <QCoreApplication>

namespace ondulo {

QString refusalText(const PlanRefusal& refusal) {
    using Reason = PlanRefusal::Reason;
    const QString value = QString::number(refusal.value);
    switch (refusal.reason) {
    case Reason::Bits:
        return QCoreApplication::translate(
                   "ondulo::RefusalText",
                   "Разрядность %1 бит не поддерживается: звук может быть 8- или "
                   "16-битным.")
            .arg(value);
    case Reason::Channels:
        return QCoreApplication::translate(
                   "ondulo::RefusalText",
                   "Число каналов %1 не поддерживается: звук может быть моно (1) или "
                   "стерео (2).")
            .arg(value);
    case Reason::RateNotPositive:
        return QCoreApplication::translate(
                   "ondulo::RefusalText",
                   "Частота дискретизации %1 Гц недопустима: она должна быть больше "
                   "нуля.")
            .arg(value);
    case Reason::NegativeDuration:
        return QCoreApplication::translate("ondulo::RefusalText",
                                           "Длительность %1 сек недопустима: она не может быть "
                                           "отрицательной.")
            .arg(value);
    case Reason::RateTooHigh:
        return QCoreApplication::translate(
                   "ondulo::RefusalText",
                   "Частота дискретизации %1 Гц слишком велика для WAV-файла.")
            .arg(value);
    case Reason::TooLarge:
        return QCoreApplication::translate(
                   "ondulo::RefusalText",
                   "Звук слишком велик для WAV-файла: %1 байт данных, а WAV-файл "
                   "вмещает не более %2. Уменьшите длительность или частоту "
                   "дискретизации.")
            .arg(value)
            .arg(kMaxDataSize);
    }
    return {};
}

} // namespace ondulo
