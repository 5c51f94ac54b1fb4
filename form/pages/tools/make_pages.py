#!/usr/bin/env python3
"""Writes the form program's language pages from one source per page kind and one text table
per language:

  DATA.HTM, SUMMARY.HTM, COMMON.JS     the data page, the summary page, the data page's script
  texts/cs.toml, en.toml, sk.toml      the texts of each language and its rules (section [rules])
  texts/common.toml                    what the pages show alike in every language

Out come DATA_CS.HTM, SUMMARY_CS.HTM, COMMON_CS.JS and so on for en and sk: UTF-8 without a
byte-order mark, every line ending in a line feed. Python standard library only (3.11 for
tomllib).

  python3 form/pages/tools/make_pages.py SOURCE_DIR OUTPUT_DIR
  python3 form/pages/tools/make_pages.py --reference DIR

The second form renews the reference copies that the test test_form_pages_reference compares
the served pages with (tests/data/form/pages-reference): it writes the pages from the sources
beside this tool into DIR. The copies are never edited by hand; look at what changed with
git diff before committing them.

What a source holds besides the text it passes on:

  {{section.key}}  a value of the language's table or of the common one. A page takes it as it
                   stands (page texts are HTML). A script takes a text as the inside of a
                   double-quoted string, true and false as they are, and a list of
                   [value, text] pairs, standing alone on its line, as one array line per pair.
  {{lang}}         the language's code: cs, en, sk.
  @form NAME legend=TEXT [id=ID] [legend-id=ID]  ...  @end
                   a form of the data page in its fieldset with a legend. Forms that stand one
                   after another are written in the order of the table's rules.form_order.
  @row ID CLASS [maxlength=N] [bold] [list=FUNCTION] [row=ROW_ID] [hidden] [label=..] [example=..]
                   a field row of the data page: the label cell ({{label.ID}}), the control (a
                   text input, or a select that FUNCTION fills while the page is parsed) and the
                   example cell ({{example.ID}}). label= and example= put other texts into the
                   cells; row= gives the row an id, hidden hides it.
  @# ...           a note on the source, left out of the pages.

A directive writes its lines with its own indentation. A key that a source names and the tables
lack, or that a table holds and no source names, stops the run, so that no text goes missing or
lingers unnoticed.
"""

import re
import shlex
import sys
import tomllib
from pathlib import Path

LANGUAGES = ("cs", "en", "sk")
SOURCES = ("DATA.HTM", "SUMMARY.HTM", "COMMON.JS")

PLACEHOLDER = re.compile(r"\{\{([A-Za-z0-9_.]+)\}\}")

# The id of a field's example cell is the field's id with this ending (the page script builds
# the same ids).
HINT_SUFFIX = "_HINT"


class SourceError(Exception):
    pass


# ---------------------------------------------------------------------------------------------
# Forms and rows of the data page


def parse_directive(text, valued, flags, where):
    """The words of a directive's line after its name: (plain words, {option: value}); a flag
    that is given has the value True."""
    words, options = [], {}
    for word in shlex.split(text)[1:]:
        name, has_value, value = word.partition("=")
        if has_value and name in valued:
            options[name] = value
        elif has_value:
            raise SourceError(f"{where}: unknown option {name}")
        elif word in flags:
            options[word] = True
        else:
            words.append(word)
    return words, options


def form_frame(indent, text, where):
    """The opening and closing lines of a form with its fieldset."""
    words, options = parse_directive(text, {"legend", "id", "legend-id"}, set(), where)
    if len(words) != 1 or "legend" not in options:
        raise SourceError(f"{where}: @form needs a name and a legend, then options, not {words}")
    form_id = f' id="{options["id"]}"' if "id" in options else ""
    legend_id = f' id="{options["legend-id"]}"' if "legend-id" in options else ""
    opening = [
        f'{indent}<form name="{words[0]}"{form_id} action="" onsubmit="return false;">',
        f"{indent}<fieldset>",
        f'{indent}  <legend{legend_id}>{options["legend"]}</legend>',
    ]
    closing = [f"{indent}</fieldset>", f"{indent}</form>"]
    return words[0], opening, closing


def field_row(indent, text, where):
    words, options = parse_directive(
        text, {"maxlength", "list", "row", "label", "example"}, {"bold", "hidden"}, where)
    if len(words) != 2:
        raise SourceError(f"{where}: @row needs an id and a class, then options, not {words}")
    field, css_class = words

    label = options.get("label", f"{{{{label.{field}}}}}")
    if options.get("bold"):
        label = f"<b>{label}</b>"
    example = options.get("example", f"{{{{example.{field}}}}}")
    # What assistive technology is told beside the class: whether the field is required, and
    # which cell describes it. The page script keeps both up to date when they change.
    aria = ' aria-required="true"' if css_class == "mandatory" else ""
    if example:
        aria += f' aria-describedby="{field}{HINT_SUFFIX}"'
    if "list" in options:
        control = (f'<select id="{field}" name="{field}" class="{css_class}"{aria}'
                   f' style="width: 90%">'
                   f'<script type="text/javascript">{options["list"]}();</script></select>')
    else:
        maxlength = f' maxlength="{options["maxlength"]}"' if "maxlength" in options else ""
        control = (f'<input type="text" id="{field}" name="{field}" class="{css_class}"'
                   f'{maxlength}{aria} style="width: 90%">')
    row = f' id="{options["row"]}"' if "row" in options else ""
    if options.get("hidden"):
        row += ' class="hidden_item"'
    # The example cell describes its field; a row without one gives its field no description.
    hint = f' id="{field}{HINT_SUFFIX}"' if example else ""

    return [
        f"{indent}<tr{row}>",
        f'{indent}  <td class="td1"><label for="{field}">{label}</label></td>',
        f'{indent}  <td class="td2">{control}</td>',
        f'{indent}  <td class="td3"{hint}>{example}</td>',
        f"{indent}</tr>",
    ]


def expand_directives(lines, form_order, name):
    """The source's lines with the directives written out and the forms in the given order."""
    out = []
    forms = {}
    forms_at = None  # where the run of forms stands in out
    form = None      # (name, closing lines) of the form being read
    for number, line in enumerate(lines, 1):
        where = f"{name}:{number}"
        text = line.strip()
        indent = line[:len(line) - len(line.lstrip())]
        target = forms[form[0]] if form else out
        if text.startswith("@#"):
            continue
        if text.startswith("@form "):
            if form:
                raise SourceError(f"{where}: @form inside a form")
            if forms_at is None:
                forms_at = len(out)
            elif forms_at != len(out):
                raise SourceError(f"{where}: the forms must stand one after another")
            form_name, opening, closing = form_frame(indent, text, where)
            forms[form_name] = list(opening)
            form = (form_name, closing)
        elif text == "@end":
            if not form:
                raise SourceError(f"{where}: @end without @form")
            target.extend(form[1])
            form = None
        elif text.startswith("@row "):
            target.extend(field_row(indent, text, where))
        elif text.startswith("@"):
            raise SourceError(f"{where}: unknown directive {text.split()[0]}")
        else:
            target.append(line)
    if form:
        raise SourceError(f"{name}: @form {form[0]} has no @end")
    if forms:
        if sorted(form_order) != sorted(forms):
            raise SourceError(f"{name}: rules.form_order {form_order} does not name the forms "
                              f"{sorted(forms)} once each")
        out[forms_at:forms_at] = [line for form_name in form_order for line in forms[form_name]]
    return out


# ---------------------------------------------------------------------------------------------
# Texts


def script_string(text):
    return text.replace("\\", "\\\\").replace('"', '\\"').replace("\n", "\\n")


def script_value(value, key):
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, str):
        return script_string(value)
    raise SourceError(f"{key} cannot stand inside a line of the script")


def script_pairs(value, indent, key):
    if not all(isinstance(pair, list) and len(pair) == 2 for pair in value):
        raise SourceError(f"{key} must be a list of [value, text] pairs")
    rows = [f'["{script_string(code)}", "{script_string(text)}"]' for code, text in value]
    return indent + (",\n" + indent).join(rows)


def lookup(texts, key, used):
    value = texts
    for part in key.split("."):
        if not isinstance(value, dict) or part not in value:
            raise SourceError(f"no text {key}")
        value = value[part]
    used.add(key)
    return value


def fill(lines, texts, for_script, used, name):
    def replace(match):
        value = lookup(texts, match[1], used)
        if for_script:
            return script_value(value, match[1])
        if not isinstance(value, str):
            raise SourceError(f"{match[1]} is not a text")
        return value

    out = []
    for number, line in enumerate(lines, 1):
        try:
            alone = PLACEHOLDER.fullmatch(line.strip())
            value = lookup(texts, alone[1], used) if alone and for_script else None
            if isinstance(value, list):
                indent = line[:len(line) - len(line.lstrip())]
                out.append(script_pairs(value, indent, alone[1]))
            else:
                out.append(PLACEHOLDER.sub(replace, line))
        except SourceError as error:
            raise SourceError(f"{name}, line {number} of the expanded source: {error}") from None
    return out


def leaf_keys(table, prefix=""):
    for key, value in table.items():
        if isinstance(value, dict):
            yield from leaf_keys(value, f"{prefix}{key}.")
        else:
            yield prefix + key


# ---------------------------------------------------------------------------------------------


def read_table(path):
    with open(path, "rb") as file:
        return tomllib.load(file)


def make_pages(source_dir, output_dir):
    common = read_table(source_dir / "texts" / "common.toml")
    sources = {}
    for source in SOURCES:
        with open(source_dir / source, encoding="utf-8") as file:
            sources[source] = file.read().splitlines()

    used_in_common = set()
    for lang in LANGUAGES:
        table = read_table(source_dir / "texts" / f"{lang}.toml")
        clash = set(table) & set(common)
        if clash:
            raise SourceError(f"{lang}.toml and common.toml both hold {', '.join(sorted(clash))}")
        texts = {**common, **table, "lang": lang}
        used = set()
        form_order = lookup(texts, "rules.form_order", used)
        for source in SOURCES:
            stem, extension = source.split(".")
            lines = expand_directives(sources[source], form_order, source)
            lines = fill(lines, texts, extension == "JS", used, f"{source} ({lang})")
            with open(output_dir / f"{stem}_{lang.upper()}.{extension}", "w",
                      encoding="utf-8", newline="\n") as file:
                file.write("\n".join(lines) + "\n")
        unused = [key for key in leaf_keys(table) if key not in used]
        if unused:
            raise SourceError(f"{lang}.toml: no source uses {', '.join(unused)}")
        used_in_common |= used
    unused = [key for key in leaf_keys(common) if key not in used_in_common]
    if unused:
        raise SourceError(f"common.toml: no source uses {', '.join(unused)}")


def main(argv):
    if len(argv) == 3 and argv[1] == "--reference":
        source_dir = Path(__file__).resolve().parent.parent
        output_dir = Path(argv[2])
    elif len(argv) == 3 and not argv[1].startswith("-"):
        source_dir = Path(argv[1])
        output_dir = Path(argv[2])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    output_dir.mkdir(parents=True, exist_ok=True)
    try:
        make_pages(source_dir, output_dir)
    except (SourceError, OSError, tomllib.TOMLDecodeError) as error:
        print(f"make_pages: {error}", file=sys.stderr)
        return 1
    if argv[1] == "--reference":
        print(f"make_pages: reference copies written to {output_dir}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
