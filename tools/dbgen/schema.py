"""Reading and checking the table schema files (format: docs/db-schema-format.md)."""

import json
import keyword
import os
import re

KINDS = {
    "integer": ("std::int64_t", "INTEGER"),
    "real": ("double", "REAL"),
    "text": ("std::string", "TEXT"),
    "boolean": ("bool", "INTEGER"),
    "dateTime": ("DateTime", "INTEGER"),
    "blob": ("Blob", "BLOB"),
}

CURRENT_TIME_SQL = "CAST(strftime('%s', CURRENT_TIMESTAMP) AS INTEGER)"

ON_DELETE = {"none": "", "cascade": " ON DELETE CASCADE", "setNull": " ON DELETE SET NULL"}

CPP_KEYWORDS = set(
    """alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t
    char16_t char32_t class compl concept const consteval constexpr constinit const_cast continue
    co_await co_return co_yield decltype default delete do double dynamic_cast else enum explicit
    export extern false float for friend goto if inline int long mutable namespace new noexcept not
    not_eq nullptr operator or or_eq private protected public register reinterpret_cast requires
    return short signed sizeof static static_assert static_cast struct switch template this
    thread_local throw true try typedef typeid typename union unsigned using virtual void volatile
    wchar_t while xor xor_eq""".split()
)

# Names the generated types and their bases already use.
RESERVED_MEMBERS = {
    "Changes", "Row", "Companion", "insert", "copyWith", "copyWithCompanion", "toCompanion",
    "toColumnMap", "toJson", "toString", "hash", "map", "createAlias", "aliasedInfo", "tableSpec",
    "spec", "sqlName", "queryName", "alias", "database", "columns", "columnNamed", "primaryKey",
    "uniqueKeys", "hasAutoIncrementKey", "createTableStatement", "validateIntegrity",
    "fromClause", "setColumns", "rowid",
}

IDENTIFIER = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")


class SchemaError(Exception):
    pass


def lower_camel(sql_name):
    pieces = sql_name.split("_")
    return pieces[0] + "".join(p[:1].upper() + p[1:] for p in pieces[1:])


def upper_camel(sql_name):
    return "".join(p[:1].upper() + p[1:] for p in sql_name.split("_"))


def _check_identifier(name, what, where):
    if not isinstance(name, str) or not IDENTIFIER.match(name) or name in CPP_KEYWORDS:
        raise SchemaError(f"{where}: {what} {name!r} is not a usable C++ identifier")


def _constant(column, value, where):
    kind = column["kind"]
    if kind == "boolean":
        if not isinstance(value, bool):
            raise SchemaError(f"{where}: a boolean default must be true or false")
        return ("int", 1 if value else 0)
    if kind in ("integer", "dateTime"):
        if isinstance(value, bool) or not isinstance(value, int):
            raise SchemaError(f"{where}: an {kind} default must be a whole number")
        return ("int", value)
    if kind == "real":
        if isinstance(value, bool) or not isinstance(value, (int, float)):
            raise SchemaError(f"{where}: a real default must be a number")
        return ("real", float(value))
    if kind == "text":
        if not isinstance(value, str):
            raise SchemaError(f"{where}: a text default must be a string")
        return ("text", value)
    raise SchemaError(f"{where}: a {kind} column cannot have a constant default")


def _default(column, d, where):
    if d is None:
        return ("none", None)
    if d == "currentTime":
        return ("expression", CURRENT_TIME_SQL)
    if isinstance(d, dict) and set(d) == {"constant"}:
        return ("constant", _constant(column, d["constant"], where))
    if isinstance(d, dict) and set(d) == {"sql"} and isinstance(d["sql"], str) and d["sql"]:
        return ("expression", d["sql"])
    raise SchemaError(f"{where}: default must be {{\"constant\": v}}, {{\"sql\": s}} or \"currentTime\"")


def _column(raw, table, index):
    where = f"{table}.json column {index}"
    if not isinstance(raw, dict):
        raise SchemaError(f"{where}: expected an object")
    known = {"name", "member", "kind", "nullable", "default", "defaultConstraints",
             "customConstraints", "autoIncrement", "references"}
    unknown = set(raw) - known
    if unknown:
        raise SchemaError(f"{where}: unknown fields {sorted(unknown)}")
    name = raw.get("name")
    if not isinstance(name, str) or not re.match(r"^[a-z][a-z0-9_]*$", name):
        raise SchemaError(f"{where}: name must be a lower-case SQL name")
    where = f"{table}.{name}"
    kind = raw.get("kind")
    if kind not in KINDS:
        raise SchemaError(f"{where}: kind must be one of {sorted(KINDS)}")
    member = raw.get("member", lower_camel(name))
    _check_identifier(member, "member", where)
    if member in RESERVED_MEMBERS:
        raise SchemaError(f"{where}: member name {member!r} clashes with a generated name")
    col = {
        "name": name,
        "member": member,
        "kind": kind,
        "nullable": bool(raw.get("nullable", False)),
        "autoIncrement": bool(raw.get("autoIncrement", False)),
        "custom": raw.get("customConstraints", ""),
        "authorConstraints": raw.get("defaultConstraints", ""),
    }
    for field in ("custom", "authorConstraints"):
        if not isinstance(col[field], str):
            raise SchemaError(f"{where}: constraint texts must be strings")
    col["defaultKind"], col["defaultValue"] = _default(col, raw.get("default"), where)
    if col["autoIncrement"] and kind != "integer":
        raise SchemaError(f"{where}: only an integer column can auto-increment")
    if "REFERENCES" in col["authorConstraints"].upper():
        raise SchemaError(f"{where}: declare references under \"references\", not in defaultConstraints")
    if "CHECK (" in col["authorConstraints"] and f'"{name}" IN (0, 1)' in col["authorConstraints"]:
        raise SchemaError(f"{where}: the boolean check is added by the generator")
    ref = raw.get("references")
    if ref is not None:
        if not isinstance(ref, dict) or not {"table", "column"} <= set(ref) or \
                set(ref) - {"table", "column", "onDelete"}:
            raise SchemaError(f"{where}: references needs table, column and optional onDelete")
        on_delete = ref.get("onDelete", "none")
        if on_delete not in ON_DELETE:
            raise SchemaError(f"{where}: onDelete must be one of {sorted(ON_DELETE)}")
        ref = {"table": ref["table"], "column": ref["column"], "onDelete": on_delete}
    col["references"] = ref
    custom_upper = col["custom"].upper()
    if ref is None and "REFERENCES" in custom_upper and "ON DELETE" in custom_upper:
        raise SchemaError(f"{where}: a reference with an ON DELETE rule must be declared under "
                          "\"references\" so that deletes propagate")
    if ref is not None and col["custom"]:
        if "REFERENCES" not in custom_upper or ref["table"] not in col["custom"]:
            raise SchemaError(f"{where}: customConstraints must name the declared reference")
        if ON_DELETE[ref["onDelete"]] and ON_DELETE[ref["onDelete"]].strip() not in custom_upper:
            raise SchemaError(f"{where}: customConstraints must carry the declared ON DELETE rule")
    # The default constraints as written: boolean check, the author's text, the reference.
    parts = []
    if kind == "boolean":
        parts.append(f'CHECK ("{name}" IN (0, 1))')
    if col["authorConstraints"]:
        parts.append(col["authorConstraints"])
    if ref is not None and not col["custom"]:
        parts.append(f"REFERENCES {ref['table']} ({ref['column']}){ON_DELETE[ref['onDelete']]}")
    col["defaultConstraints"] = " ".join(parts)
    return col


def load_table(path, registry):
    stem = os.path.splitext(os.path.basename(path))[0]
    with open(path, encoding="utf-8") as f:
        try:
            raw = json.load(f)
        except json.JSONDecodeError as e:
            raise SchemaError(f"{path}: {e}") from e
    known = {"sqlName", "rowType", "companion", "descriptor", "accessor", "synced",
             "primaryKey", "uniqueKeys", "rowidSlot", "columns"}
    unknown = set(raw) - known
    if unknown:
        raise SchemaError(f"{stem}.json: unknown fields {sorted(unknown)}")
    for field in ("sqlName", "rowType", "companion", "primaryKey", "rowidSlot", "columns"):
        if field not in raw:
            raise SchemaError(f"{stem}.json: missing field {field!r}")
    name = raw["sqlName"]
    if name != stem:
        raise SchemaError(f"{stem}.json: sqlName {name!r} differs from the file name")
    if name not in registry:
        raise SchemaError(f"{stem}.json: table is not listed in tables.json")
    table = {
        "name": name,
        "index": registry.index(name),
        "rowType": raw["rowType"],
        "companion": raw["companion"],
        "descriptor": raw.get("descriptor", upper_camel(name) + "Table"),
        "accessor": raw.get("accessor", lower_camel(name)),
        "synced": bool(raw.get("synced", False)),
        "primaryKey": raw["primaryKey"],
        "uniqueKeys": raw.get("uniqueKeys", []),
        "rowidSlot": raw["rowidSlot"],
    }
    for what in ("rowType", "descriptor", "accessor"):
        _check_identifier(table[what], what, f"{name}.json")
    if table["companion"] is not None:
        _check_identifier(table["companion"], "companion", f"{name}.json")
    cols = [_column(c, name, i) for i, c in enumerate(raw["columns"])]
    if not cols:
        raise SchemaError(f"{name}.json: a table needs columns")
    table["columns"] = cols
    names = [c["name"] for c in cols]
    members = [c["member"] for c in cols]
    for label, values in (("column", names), ("member", members)):
        dupes = {v for v in values if values.count(v) > 1}
        if dupes:
            raise SchemaError(f"{name}.json: duplicate {label} names {sorted(dupes)}")
    for key in [table["primaryKey"]] + list(table["uniqueKeys"]):
        if not isinstance(key, list) or any(k not in names for k in key):
            raise SchemaError(f"{name}.json: key {key!r} names unknown columns")
    if sum(c["autoIncrement"] for c in cols) > 1:
        raise SchemaError(f"{name}.json: at most one auto-increment column")
    pk = table["primaryKey"]
    by_name = {c["name"]: c for c in cols}
    single_int_key = len(pk) == 1 and by_name[pk[0]]["kind"] == "integer"
    if table["companion"] is None:
        if table["rowidSlot"]:
            raise SchemaError(f"{name}.json: rowidSlot needs a companion")
    elif bool(table["rowidSlot"]) != (not single_int_key):
        raise SchemaError(f"{name}.json: rowidSlot must be {str(not single_int_key).lower()}: "
                          "the slot exists exactly when the key is not one integer column")
    for c in cols:
        c["requiredOnInsert"] = (not c["nullable"] and c["defaultKind"] == "none"
                                 and not c["autoIncrement"]
                                 and not (single_int_key and pk[0] == c["name"]))
        ref = c["references"]
        if ref is not None and ref["table"] not in registry:
            raise SchemaError(f"{name}.{c['name']}: references unknown table {ref['table']!r}")
    return table


def load_schema(schema_dir):
    with open(os.path.join(schema_dir, "tables.json"), encoding="utf-8") as f:
        registry = json.load(f).get("tables")
    if not isinstance(registry, list) or len(set(registry)) != len(registry):
        raise SchemaError("tables.json: \"tables\" must be a list of distinct names")
    tables = []
    for entry in sorted(os.listdir(schema_dir)):
        if entry.endswith(".json") and entry != "tables.json":
            tables.append(load_table(os.path.join(schema_dir, entry), registry))
    tables.sort(key=lambda t: t["index"])
    present = {t["name"]: t for t in tables}
    for t in tables:
        for c in t["columns"]:
            ref = c["references"]
            if ref and ref["table"] in present:
                target = present[ref["table"]]
                if ref["column"] not in [x["name"] for x in target["columns"]]:
                    raise SchemaError(f"{t['name']}.{c['name']}: {ref['table']} has no column "
                                      f"{ref['column']!r}")
    for label in ("rowType", "descriptor", "accessor", "companion"):
        values = [t[label] for t in tables if t[label] is not None]
        dupes = {v for v in values if values.count(v) > 1}
        if dupes:
            raise SchemaError(f"two tables share the {label} {sorted(dupes)}")
    return registry, tables
