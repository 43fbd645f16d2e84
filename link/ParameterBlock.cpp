#include "link/ParameterBlock.h"

#include <QByteArray>
#include <QString>

#include <cstring>

namespace lustrane::link {

namespace {

enum : std::uint8_t { kText = 0, kDouble = 1, kInteger = 2, kBoolean = 3 };
constexpr std::size_t kHeader = 9;

void put(std::vector<std::uint8_t>& out, std::size_t& pos, const void* bytes, std::size_t n) {
    std::memcpy(out.data() + pos, bytes, n);
    pos += n;
}

} // namespace

std::vector<std::uint8_t> encodeParameterBlock(const ParameterMap& parameters) {
    std::vector<std::uint8_t> out(4096, 0);
    std::size_t pos = 0;
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
        const QVariant& v = it.value();
        QByteArray value;
        std::uint8_t type;
        switch (int(v.type())) {
        case QMetaType::QString:
            value = v.toString().toUtf8();
            value.append('\0');
            type = kText;
            break;
        case QMetaType::Int: {
            const std::int32_t i = v.toInt();
            value = QByteArray(reinterpret_cast<const char*>(&i), 4);
            type = kInteger;
            break;
        }
        case QMetaType::Bool: {
            const std::int32_t b = v.toBool() ? 1 : 0;
            value = QByteArray(reinterpret_cast<const char*>(&b), 4);
            type = kBoolean;
            break;
        }
        case QMetaType::Double: {
            const double d = v.toDouble();
            value = QByteArray(reinterpret_cast<const char*>(&d), 8);
            type = kDouble;
            break;
        }
        default:
            continue;
        }
        const std::size_t n = std::size_t(value.size());
        if (pos + n + kHeader > out.size())
            out.resize(2 * out.size() + n + kHeader, 0);
        const std::int32_t key = it.key();
        const std::int32_t length = std::int32_t(n);
        put(out, pos, &key, 4);
        put(out, pos, &length, 4);
        put(out, pos, &type, 1);
        put(out, pos, value.constData(), n);
    }
    out.resize(pos);
    return out;
}

ParameterMap decodeParameterBlock(const std::vector<std::uint8_t>& block, bool* ok) {
    return decodeParameterBlock(block.data(), block.size(), ok);
}

ParameterMap decodeParameterBlock(const std::uint8_t* data, std::size_t size, bool* ok) {
    ParameterMap map = newParameterMap();
    if (ok)
        *ok = true;
    std::size_t p = 0;
    while (p < size) {
        // Every entry must lie wholly inside the block; a block that breaks
        // this ends here and is reported.
        if (size - p < kHeader) {
            if (ok)
                *ok = false;
            break;
        }
        std::int32_t key, n;
        std::memcpy(&key, data + p, 4);
        std::memcpy(&n, data + p + 4, 4);
        const std::uint8_t type = data[p + 8];
        p += kHeader;
        if (type > kBoolean)
            continue; // unknown kinds store nothing; reading goes on after the header
        const std::size_t need = type == kDouble ? 8 : (type == kText ? 1 : 4);
        if (n < 0 || std::size_t(n) > size - p || std::size_t(n) < need) {
            if (ok)
                *ok = false;
            break;
        }
        const std::uint8_t* value = data + p;
        switch (type) {
        case kText: {
            std::size_t len = 0;
            while (len < std::size_t(n) - 1 && value[len] != 0)
                ++len;
            map.insert(key, QString::fromUtf8(reinterpret_cast<const char*>(value), int(len)));
            break;
        }
        case kDouble: {
            double d;
            std::memcpy(&d, value, 8);
            map.insert(key, d);
            break;
        }
        case kInteger: {
            std::int32_t i;
            std::memcpy(&i, value, 4);
            map.insert(key, int(i));
            break;
        }
        default: {
            std::int32_t b;
            std::memcpy(&b, value, 4);
            map.insert(key, b != 0);
            break;
        }
        }
        p += std::size_t(n);
    }
    return map;
}

} // namespace lustrane::link
