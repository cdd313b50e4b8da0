// The SQL highlighter's painter walk over generated scripts (MySQL and Oracle
// dialects) and real .sql files (MySQL).

#include "HighlightLangsBench.h"
#include "highlight/VeSQLSyn.h"

namespace {

// Builds a SQL highlighter already switched to one dialect, so the two registrations differ only
// in the value passed here.
std::unique_ptr<TVeCustomHighlighter> Make(TSQLDialect dialect)
{
    auto sql = std::make_unique<TVeSQLSyn>();
    // The dialect is set while the object is still typed as TVeSQLSyn, because the returned
    // pointer only offers the TVeCustomHighlighter interface.
    sql->SetSQLDialect(dialect);
    // Returning the local moves it into the base-class unique_ptr.
    return sql;
}

const int registered = [] {
    const QByteArray mysql = langbench::Generate(
        {
            "/* Schema of the @ tables",
            "   (generated) */",
            "CREATE TABLE `@` (",
            "  `id` INT(11) NOT NULL AUTO_INCREMENT,",
            "  `@` VARCHAR(255) CHARACTER SET utf8 COLLATE utf8_general_ci DEFAULT NULL,",
            "  `created` DATETIME NOT NULL DEFAULT '2010-01-##',",
            "  PRIMARY KEY (`id`), KEY `@` (`@`)",
            ") ENGINE=InnoDB DEFAULT CHARSET=utf8; -- ## rows expected",
            "INSERT INTO @ (id, @, note) VALUES (##, 'it\\'s @', \"@\"), (##, NULL, 'x');",
            "SELECT a.@, COUNT(*) AS n, DATE_ADD(NOW(), INTERVAL ## DAY) FROM @ a",
            "  LEFT JOIN @ b ON b.id = a.@ WHERE a.@ >= ##.5 AND b.@ <> '' # legacy",
            "  GROUP BY a.@ HAVING n > ## ORDER BY 2 DESC LIMIT ##;",
            "SET @@ = ##; /*!40101 SET NAMES utf8 */;",
        },
        8u << 20);
    // Only MySQL gets .sql files, matching the file heading's note on real files.
    langbench::Register("SQL-MySQL", [] { return Make(sqlMySQL); }, mysql, {".sql"});
    // The Oracle template is a PL/SQL block with a cursor, a loop and exception handlers, closed
    // by a lone slash line; 8u << 20 is again 8,388,608.
    const QByteArray oracle = langbench::Generate(
        {
            "PROMPT Loading @",
            "declare",
            "  @ varchar2(2000) := 'text ##';",
            "  cursor c_@ is select @, nvl(@, 0) from @ where rownum < ##;",
            "begin   -- ## steps",
            "  for r in c_@ loop",
            "    dbms_output.put_line('Row: ' || r.@ || to_char(sysdate, 'YYYY'));",
            "    update @ set @ = :new_@ + ## where id = r.@;",
            "  end loop;",
            "exception",
            "  when no_data_found then null;",
            "  when others then raise_application_error(-20##, sqlerrm);",
            "end;",
            "/",
        },
        8u << 20);
    langbench::Register("SQL-Oracle", [] { return Make(sqlOracle); }, oracle, {});
    return 0;
}();

} // namespace
