#include "GTestRows.h"
#include "data/Schema.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

// The document gives each engine's schema for engineers who make a database with the engine's own
// shell; each must be the very text the initialiser runs.
struct SchemaBlock {
    const char* name;
    const char* heading; // the section whose first sql block it is
    const char* (*creationSql)();
};

void PrintTo(const SchemaBlock& row, std::ostream* out) {
    quorrin::test::printRowName(row, out);
}

const SchemaBlock blocks[] = {
    {"SQLite", "\n## Schema\n", quorrin::data::Schema::creationSql},
    {"PostgreSQL", "\n## PostgreSQL schema\n", quorrin::data::Schema::postgresCreationSql},
};

const QByteArray SqlOpening = "```sql\n";

QByteArray document() {
    QFile doc(QStringLiteral(QUORRIN_SOURCE_DIR "/docs/database-format.md"));
    if (!doc.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return doc.readAll();
}

class DatabaseFormatDocTest : public ::testing::TestWithParam<SchemaBlock> {};

TEST_P(DatabaseFormatDocTest, SchemaBlockIsTheCreationSql) {
    const QByteArray text = document();
    ASSERT_FALSE(text.isEmpty()) << "docs/database-format.md cannot be read";
    const qsizetype section = text.indexOf(GetParam().heading);
    ASSERT_GE(section, 0) << "no section" << GetParam().heading;
    const qsizetype begin = text.indexOf(SqlOpening, section);
    ASSERT_GE(begin, 0) << "no sql block";
    const qsizetype nextSection = text.indexOf("\n## ", section + 1);
    ASSERT_TRUE(nextSection < 0 || begin < nextSection) << "the section has no sql block of its own";
    const qsizetype body = begin + SqlOpening.size();
    const qsizetype end = text.indexOf("```", body);
    ASSERT_GE(end, 0);
    EXPECT_EQ(text.mid(body, end - body).toStdString(), std::string(GetParam().creationSql()));
}

INSTANTIATE_TEST_SUITE_P(, DatabaseFormatDocTest, ::testing::ValuesIn(blocks), quorrin::test::PrintedName());

// No other sql block that could be taken for a schema and go stale.
TEST(DatabaseFormatDocBlocksTest, EverySqlBlockIsASchema) {
    const QByteArray text = document();
    EXPECT_EQ(text.count(SqlOpening), qsizetype(std::size(blocks)));
}

} // namespace
