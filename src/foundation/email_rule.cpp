#include "foundation/email_rule.h"

#include <QChar>
#include <QString>
#include <QVector>

namespace tv {

namespace {

bool is_word_character(uint c)
{
    return c == '_' || QChar::isLetterOrNumber(c);
}
bool is_joiner(uint c)
{
    return c == '.' || c == '-';
}

// What a scan of word runs joined by single "." or "-" found; empty when the part breaks the form.
struct PartShape {
    bool ok = false;
    uint last_joiner = 0;
    int last_run_length = 0;
};

PartShape scan_part(const QVector<uint>& points, int begin, int end)
{
    PartShape shape;
    int run = 0;
    for (int i = begin; i < end; ++i) {
        const uint c = points[i];
        if (is_word_character(c)) {
            ++run;
        } else if (is_joiner(c) && run > 0) {
            shape.last_joiner = c;
            run = 0;
        } else {
            return {};
        }
    }
    if (run == 0)
        return {};
    shape.ok = true;
    shape.last_run_length = run;
    return shape;
}

} // namespace

// The expression's nested repetitions reduce to this: both sides are word runs joined by single
// joiners, and the domain's last joiner is a "." before a final run of two or three characters.
bool is_valid_email_address(const std::string& text)
{
    const QVector<uint> points = QString::fromStdString(text).toUcs4();
    const int at = points.indexOf('@');
    if (at < 0)
        return false;
    const PartShape local = scan_part(points, 0, at);
    const PartShape domain = scan_part(points, at + 1, points.size());
    return local.ok && domain.ok && domain.last_joiner == '.' && domain.last_run_length >= 2
        && domain.last_run_length <= 3;
}

} // namespace tv
