#include "data/Schema.h"

#include <QFile>
#include <gtest/gtest.h>

// The document gives the schema for engineers who make a file with the sqlite3 shell; it must be
// the very text the initialiser runs.
TEST(DatabaseFormatDocTest, SchemaBlockIsTheCreationSql) {
    QFile doc(QStringLiteral(QUORRIN_SOURCE_DIR "/docs/database-format.md"));
    ASSERT_TRUE(doc.open(QIODevice::ReadOnly | QIODevice::Text)) << doc.fileName().toStdString();
    const QByteArray text = doc.readAll();
    const QByteArray opening = "```sql\n";
    const qsizetype begin = text.indexOf(opening);
    ASSERT_GE(begin, 0) << "no sql block";
    EXPECT_EQ(text.indexOf(opening, begin + 1), -1) << "more than one sql block";
    const qsizetype body = begin + opening.size();
    const qsizetype end = text.indexOf("```", body);
    ASSERT_GE(end, 0);
    EXPECT_EQ(text.mid(body, end - body).toStdString(), std::string(quorrin::data::Schema::creationSql()));
}
