#pragma once

#include <QtGlobal>
#include <stdexcept>
#include <string>

// A typedstream that cannot be read (malformed, cut short, hostile, or holding the wrong kind of
// object). what() says what is wrong and at which byte offset; offset() gives that offset alone, or -1
// when the problem has no place in the stream.
class ArchiveError : public std::runtime_error
{
public:
    ArchiveError(const std::string& problem, qint64 offset)
        : std::runtime_error(offset >= 0 ? problem + " (at byte " + std::to_string(offset) + ")" : problem),
          m_problem(problem), m_offset(offset)
    {
    }

    qint64 offset() const { return m_offset; }
    // The description without the offset.
    const std::string& problem() const { return m_problem; }

private:
    std::string m_problem;
    qint64 m_offset;
};
