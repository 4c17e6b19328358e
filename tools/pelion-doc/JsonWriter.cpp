/*
 * Builds indented JSON text in a string buffer, with a stack of open objects and arrays that
 * decides where commas, line breaks and indentation go. Keys and values pass through beforeValue
 * for their separator; a key sets a flag that keeps its value on the same line. Closing a bracket
 * may send the buffer to the sink, and finish sends the rest and reports whether any write failed.
 * The UTF-8 check at the end uses none of the writer's state.
 */
#include "tools/pelion-doc/JsonWriter.h"

#include <charconv>
#include <cmath>

namespace pelion_doc {

namespace {
constexpr std::size_t kDrainSize = 1 << 20;
}

void JsonWriter::newline()
{
    m_out += '\n';
    m_out.append(2 * m_levels.size(), ' ');
}

void JsonWriter::beforeValue()
{
    // The comma and line break came with the key, so its value adds neither.
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_levels.empty()) {
        if (m_levels.back().hasItems)
            m_out += ',';
        m_levels.back().hasItems = true;
        newline();
    }
}

void JsonWriter::beginObject()
{
    open('{', true);
}

void JsonWriter::endObject()
{
    close('}');
}

void JsonWriter::beginArray()
{
    open('[', false);
}

void JsonWriter::endArray()
{
    close(']');
}

void JsonWriter::open(char bracket, bool isObject)
{
    beforeValue();
    m_out += bracket;
    m_levels.push_back({isObject, false});
}

void JsonWriter::close(char bracket)
{
    const bool hadItems = m_levels.back().hasItems;
    // Popped before newline, so the bracket is indented like the line that opened it. With no
    // items it follows directly, giving {} or []. A level must be open here.
    m_levels.pop_back();
    if (hadItems)
        newline();
    m_out += bracket;
    drain();
}

void JsonWriter::key(std::string_view name)
{
    beforeValue();
    writeQuoted(name);
    m_out += ": ";
    m_afterKey = true;
}

void JsonWriter::string(std::string_view utf8)
{
    beforeValue();
    writeQuoted(utf8);
}

void JsonWriter::writeQuoted(std::string_view utf8)
{
    static const char digits[] = "0123456789abcdef";
    m_out += '"';
    for (const char c : utf8) {
        // Where char is signed, bytes from 0x80 up are negative and would pass the test for
        // control characters below.
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            m_out += "\\\"";
            break;
        case '\\':
            m_out += "\\\\";
            break;
        case '\n':
            m_out += "\\n";
            break;
        case '\r':
            m_out += "\\r";
            break;
        case '\t':
            m_out += "\\t";
            break;
        default:
            if (u < 0x20) {
                m_out += "\\u00";
                m_out += digits[u >> 4];
                m_out += digits[u & 15];
            } else {
                m_out += c;
            }
        }
    }
    m_out += '"';
}

void JsonWriter::string(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    string(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

void JsonWriter::null()
{
    beforeValue();
    m_out += "null";
}

void JsonWriter::integer(std::int64_t value)
{
    beforeValue();
    m_out += std::to_string(value);
}

void JsonWriter::unsignedInteger(std::uint64_t value)
{
    beforeValue();
    m_out += std::to_string(value);
}

void JsonWriter::real(double value)
{
    // Checked before beforeValue, because null() makes that call itself and a second one would add
    // another separator.
    if (!std::isfinite(value)) {
        null();
        return;
    }
    beforeValue();
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    const std::string_view written(text, static_cast<std::size_t>(result.ptr - text));
    m_out += written;
    // 2.0 is written as "2" and becomes "2.0"; 1e300 is written as "1e+300" and stays.
    if (written.find_first_of(".e") == std::string_view::npos)
        m_out += ".0";
}

void JsonWriter::drain()
{
    // Without a sink the buffer keeps the whole text for text().
    if (!m_sink || m_out.size() < kDrainSize)
        return;
    if (std::fwrite(m_out.data(), 1, m_out.size(), m_sink) != m_out.size())
        m_sinkFailed = true;
    m_out.clear();
}

bool JsonWriter::finish()
{
    m_out += '\n';
    if (m_sink) {
        // The flush matters: fwrite may only fill the stream's buffer, and the failure then shows
        // here.
        if (std::fwrite(m_out.data(), 1, m_out.size(), m_sink) != m_out.size() || std::fflush(m_sink) != 0)
            m_sinkFailed = true;
        m_out.clear();
    }
    return !m_sinkFailed;
}

bool isValidUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        std::size_t extra;
        std::uint32_t code;
        if (c < 0x80) {
            ++i;
            continue;
        } else if (c >= 0xc2 && c <= 0xdf) {
            extra = 1;
            code = c & 0x1f;
        } else if (c >= 0xe0 && c <= 0xef) {
            extra = 2;
            code = c & 0x0f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            extra = 3;
            code = c & 0x07;
        } else {
            return false;
        }
        // i + extra is the index of the sequence's last byte.
        if (i + extra >= bytes.size())
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(bytes[i + k]);
            if ((d & 0xc0) != 0x80)
                return false;
            // E2 82 AC goes 0x2, 0x82, 0x20ac.
            code = (code << 6) | (d & 0x3f);
        }
        if ((extra == 2 && (code < 0x800 || (code >= 0xd800 && code <= 0xdfff))) ||
            (extra == 3 && (code < 0x10000 || code > 0x10ffff)))
            return false;
        i += extra + 1;
    }
    return true;
}

} // namespace pelion_doc
