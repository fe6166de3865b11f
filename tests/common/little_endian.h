#pragma once

#include <QByteArray>
#include <cstdint>
#include <vector>

/// The unsigned little-endian number of `size` bytes at `at`.
inline quint32 le(const QByteArray& bytes, int at, int size) {
    quint32 v = 0;
    for (int b = 0; b < size; ++b)
        v |= static_cast<quint32>(static_cast<quint8>(bytes[at + b])) << (8 * b);
    return v;
}

/// Signed 32-bit integers as little-endian bytes, as a settings file holds them.
inline QByteArray ints(const std::vector<std::int32_t>& values) {
    QByteArray bytes;
    for (std::int32_t v : values)
        for (int b = 0; b < 4; ++b)
            bytes.append(static_cast<char>(static_cast<std::uint32_t>(v) >> (8 * b)));
    return bytes;
}
