#pragma once

#include <QString>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace pelion_doc {

// Writes indented JSON with keys in the order they are given (QJsonDocument would sort them). Texts are
// written as UTF-8 with the escapes JSON requires. Output collects in memory and, when a sink is given,
// goes out in pieces as it grows, so a large tree never sits whole in memory.
class JsonWriter
{
public:
    explicit JsonWriter(std::FILE* sink = nullptr) : m_sink(sink) {}

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    void key(std::string_view name);

    void string(std::string_view utf8);
    void string(const QString& text);
    void null();
    void integer(std::int64_t value);
    void unsignedInteger(std::uint64_t value);
    // Shortest form that reads back as the same double, with ".0" on integral values; null when not
    // finite (JSON has no such numbers).
    void real(double value);

    // Ends the document with a newline and sends what is left to the sink. False when the sink failed.
    bool finish();
    const std::string& text() const { return m_out; }

private:
    void beforeValue();
    void open(char bracket, bool isObject);
    void close(char bracket);
    void writeQuoted(std::string_view utf8);
    void newline();
    void drain();

    struct Level
    {
        bool isObject;
        bool hasItems;
    };
    std::FILE* m_sink;
    bool m_sinkFailed = false;
    std::string m_out;
    std::vector<Level> m_levels;
    bool m_afterKey = false;
};

// Whether bytes are well-formed UTF-8 (JSON texts must be).
bool isValidUtf8(std::string_view bytes);

} // namespace pelion_doc
