#pragma once

// Text that has broken programs of this kind: lengths at and over the input limits, the characters of
// SQL and of LIKE patterns, statements, characters outside the Basic Multilingual Plane, surrounding
// spaces and control characters. Each must be stored and found exactly as given, and none may change
// a statement. The data layer's fault cases drive every row through a recordset; a window's test can
// type the same rows into its text boxes (cut to the box's maximum length), for example:
//
//     void typedTextIsStoredAsTyped_data() {
//         QTest::addColumn<QString>("text");
//         for (const BadInput& input : badInputs())
//             QTest::newRow(input.name) << input.text;
//     }

#include <QString>
#include <vector>

namespace quorrin::faults {

struct BadInput {
    const char* name;
    QString text;
};

inline const std::vector<BadInput>& badInputs() {
    using namespace Qt::StringLiterals;
    static const std::vector<BadInput> inputs = {
        // Lengths: the input limits of an account name (15), a code or password (10) and a home address
        // (200), one over each, a spreadsheet cell's limit, and a long text.
        {"10 characters", QString(10, u'码')},
        {"11 characters", QString(11, u'码')},
        {"15 characters", QString(15, u'名')},
        {"16 characters", QString(16, u'名')},
        {"200 characters", QString(200, u'址')},
        {"201 characters", QString(201, u'址')},
        {"10 emoji (20 UTF-16 units)", u"😀"_s.repeated(10)},
        {"32767 characters", QString(32767, u'x')},
        {"100000 characters", u"工作经验，"_s.repeated(20000)},
        {"empty", u""_s},
        // The characters of SQL and of LIKE.
        {"apostrophe", u"O'Brien"_s},
        {"lone apostrophe", u"'"_s},
        {"two apostrophes", u"''"_s},
        {"double quote", u"\"引号\""_s},
        {"Chinese quotes", u"“中文”‘引号’"_s},
        {"backslash", u"C:\\DateBase\\"_s},
        {"percent", u"%"_s},
        {"percent in text", u"100%"_s},
        {"underscore", u"_"_s},
        {"underscore in text", u"a_b"_s},
        {"LIKE pattern", u"%_%"_s},
        {"semicolon", u"甲;乙"_s},
        // Statements and keywords.
        {"statement after a quote", u"'; DROP TABLE 员工档案; --"_s},
        {"always-true condition", u"' OR '1'='1"_s},
        {"statement after a parenthesis", u"x'); DELETE FROM 管理用户; --"_s},
        {"statement in double quotes", u"\"; UPDATE 员工评价 SET 得分 = 16; --"_s},
        {"keywords", u"SELECT * FROM 管理用户 WHERE 1=1"_s},
        {"the word NULL", u"NULL"_s},
        {"comment start", u"/*"_s},
        // Outside the Basic Multilingual Plane, and characters made of several code points.
        {"emoji", u"😀👍"_s},
        {"family emoji", u"👨‍👩‍👧"_s},
        {"CJK extension B", u"𠀀𪚥"_s},
        {"combining accent", u"e\u0301"_s},
        // Spaces.
        {"leading and trailing spaces", u"  甲  "_s},
        {"leading space", u" 甲"_s},
        {"trailing space", u"甲 "_s},
        {"only spaces", u"   "_s},
        {"ideographic spaces", u"\u3000甲\u3000"_s},
        // Control characters.
        {"tab", u"甲\t乙"_s},
        {"CR LF", u"第一行\r\n第二行"_s},
        {"LF", u"第一行\n第二行"_s},
        {"SOH", u"甲\x01乙"_s},
        {"NUL", u"甲\0乙"_s}, // the literal keeps its NUL: three characters
    };
    return inputs;
}

// Texts made for one text box from its limit, the most UTF-16 units it takes: at the limit, one over
// it, and a character of two units that ends at the limit or crosses it. A paste keeps of them what
// keptByPaste says.
struct LimitInput {
    const char* name;
    QString (*make)(int limit);
};

inline const std::vector<LimitInput>& limitInputs() {
    using namespace Qt::StringLiterals;
    static const std::vector<LimitInput> inputs = {
        {"at the limit", [](int limit) { return QString(limit - 1, u'满') + u'尾'; }},
        {"one over the limit", [](int limit) { return QString(limit, u'满') + u'溢'; }},
        {"emoji at the limit", [](int limit) { return QString(limit - 2, u'满') + u"😀"_s; }},
        {"emoji across the limit", [](int limit) { return QString(limit - 1, u'满') + u"😀"_s; }},
    };
    return inputs;
}

// What a box that takes at most `limit` UTF-16 units (0: no limit of its own) keeps of a pasted text:
// the whole characters that fit, never half of one.
inline QString keptByPaste(const QString& text, int limit) {
    if (limit <= 0 || text.size() <= limit)
        return text;
    const bool splitsAPair = text.at(limit - 1).isHighSurrogate() && text.at(limit).isLowSurrogate();
    return text.left(splitsAPair ? limit - 1 : limit);
}

} // namespace quorrin::faults
