// The table generator refuses schema files that would silently produce a wrong table layer, and
// accepts a sound one.
#include <gtest/gtest.h>
#include "support/test_paths.h"

#include <cstdio>
#include <fstream>
#include <string>

#include "db/db_test_support.h"

namespace kestrova::db {
namespace {

// Runs the Python table generator as a child process on small schema folders and judges it by exit
// status, printed text and written files. Each test writes tables.json, parents.json and
// children.json into a fresh TempDir, then calls generate, which returns a GeneratorRun. The
// parent schema stays fixed and sound, so the outcome depends on the children schema.
struct GeneratorRun {
    // The raw value from pclose, or -1 if the process could not be started. On Linux an exit code
    // of 1 appears here as 256, so compare it only with 0.
    int status;
    std::string output;
};

// Builds one shell command and collects everything it prints. The quotes keep a folder path with
// spaces as one argument, and 2>&1 adds the error stream, which popen alone would not capture.
GeneratorRun generate(const std::filesystem::path& schemaDir, const std::filesystem::path& outDir) {
    const std::string command = std::string("python3 ") + KESTROVA_SOURCE_DIR +
                                "/tools/dbgen/dbgen.py --schema-dir '" + schemaDir.string() +
                                "' --out-dir '" + outDir.string() + "' 2>&1";
    GeneratorRun run{0, {}};
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return {-1, "popen failed"};
    }
    char buffer[512];
    // Read to the end before pclose, or a generator with much to print could be cut off. Lines
    // longer than 511 bytes arrive in pieces and are joined again.
    while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
        run.output += buffer;
    }
    run.status = pclose(pipe);
    return run;
}

const char* kTables = R"({"tables": ["parents", "children"]})";
// The apostrophe in the label default makes the generator handle a quote inside a string constant.
const char* kParents =
    R"({"sqlName": "parents", "rowType": "Parent", "companion": "ParentsCompanion",
  "primaryKey": ["id"], "rowidSlot": false,
  "columns": [{"name": "id", "kind": "integer", "autoIncrement": true,
               "defaultConstraints": "PRIMARY KEY AUTOINCREMENT"},
              {"name": "label", "kind": "text", "default": {"constant": "it's"}}]})";

TEST(TableGenerator, RefusesSchemasThatWouldGenerateAWrongLayer) {
    struct Case {
        const char* children;
        const char* message;
    };
    // Each entry pairs a children schema with part of the message it must cause. The last one, for
    // example, says "kids" inside children.json, so name and file disagree.
    const Case cases[] = {
        {R"({"sqlName": "children", "rowType": "Child", "companion": "ChildrenCompanion",
             "primaryKey": ["key"], "rowidSlot": false,
             "columns": [{"name": "key", "kind": "text"}]})",
         "rowidSlot must be true"},
        {R"({"sqlName": "children", "rowType": "Child", "companion": null,
             "primaryKey": ["id"], "rowidSlot": false,
             "columns": [{"name": "id", "kind": "integer"},
                         {"name": "parent_id", "kind": "integer",
                          "customConstraints": "NOT NULL REFERENCES parents(id) ON DELETE CASCADE"}]})",
         "must be declared under \"references\""},
        {R"({"sqlName": "children", "rowType": "Child", "companion": null,
             "primaryKey": ["id"], "rowidSlot": false,
             "columns": [{"name": "id", "kind": "integer"},
                         {"name": "flag", "kind": "boolean", "default": {"constant": 1}}]})",
         "boolean default must be true or false"},
        {R"({"sqlName": "children", "rowType": "Child", "companion": null,
             "primaryKey": ["id"], "rowidSlot": false,
             "columns": [{"name": "id", "kind": "integer"}, {"name": "hash", "kind": "text"}]})",
         "clashes with a generated name"},
        {R"({"sqlName": "kids", "rowType": "Child", "companion": null,
             "primaryKey": ["id"], "rowidSlot": false, "columns": [{"name": "id", "kind": "integer"}]})",
         "differs from the file name"},
    };
    for (const Case& c : cases) {
        testing::TempDir dir;
        // Each temporary stream closes at the end of its statement, so the files are complete
        // before the generator reads them.
        std::ofstream(dir / "tables.json") << kTables;
        std::ofstream(dir / "parents.json") << kParents;
        std::ofstream(dir / "children.json") << c.children;
        const GeneratorRun run = generate(dir.path(), dir / "out");
        EXPECT_NE(run.status, 0) << c.message;
        // A missing interpreter or script would also give a nonzero status; only the message shows
        // that the intended rule refused the schema.
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
}

TEST(TableGenerator, WritesTheTablesOfASoundSchema) {
    testing::TempDir dir;
    std::ofstream(dir / "tables.json") << kTables;
    std::ofstream(dir / "parents.json") << kParents;
    std::ofstream(dir / "children.json") << R"({"sqlName": "children", "rowType": "Child",
        "companion": "ChildrenCompanion", "primaryKey": ["parent_id"], "rowidSlot": false,
        "columns": [{"name": "parent_id", "kind": "integer",
                     "references": {"table": "parents", "column": "id", "onDelete": "cascade"}}]})";
    const GeneratorRun run = generate(dir.path(), dir / "out");
    ASSERT_EQ(run.status, 0) << run.output;
    std::ifstream header(dir / "out" / "db" / "gen" / "children.cpp");
    const std::string text((std::istreambuf_iterator<char>(header)), {});
    // The single "cascade" entry must reach both the SQL constraint text and the C++ OnDelete
    // value.
    EXPECT_NE(text.find(R"(REFERENCES parents (id) ON DELETE CASCADE)"), std::string::npos);
    EXPECT_NE(text.find(R"(OnDelete::cascade)"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir / "out" / "db" / "gen" / "tables.h"));
}

}  // namespace
}  // namespace kestrova::db
