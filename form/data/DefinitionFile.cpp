#include "form/data/DefinitionFile.h"

#include "xml/TXml.h"

#include <QFileInfo>

namespace ostrel {

namespace {

std::u16string W(const QString& text)
{
    return text.toStdU16String();
}

QString Q(const std::u16string& text)
{
    return QString::fromStdU16String(text);
}

// Reads one TRUE/other attribute: `given` is set when it is present, `value` when it reads
// "TRUE" after upper-casing (so "true" counts; "yes", "1" and "TRUE " do not).
void ReadFlag(TXmlW& xml, TXmlNode element, const char16_t* name, int& value, int& given)
{
    std::u16string text;
    if (xml.GetElmAttr(name, text, element)) {
        given = 1;
        value = Q(text).toUpper() == u"TRUE" ? 1 : 0;
    }
}

} // namespace

int ReadDefinitionFile(TAppSettings& settings, QString* problem)
{
    const QString& path = settings.m_definitionFilePath;
    // No file is not a problem, so `problem` is left untouched here; only a file that fails to
    // load reports one.
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        return 0;
    }
    TXmlW xml;
    if (!xml.Load(W(path))) {
        if (problem) {
            *problem = QStringLiteral("%1: %2").arg(path, Q(xml.GetErrorText()).simplified());
        }
        return 0;
    }

    std::u16string language;
    if (xml.GetElmData(u"Ostrel/language", language)) {
        settings.m_guiLanguageCode = Q(language);
    }

    for (const TXmlNode& node : xml.GetNodes(u"Ostrel/CommandLine/*")) {
        const QString name = Q(TXmlW::NodeName(node));
        if (!name.isEmpty()) {
            // The element name is the key and its text the value; a later child with the same name
            // overwrites.
            settings.m_commandLine[name] = Q(TXmlW::NodeText(node));
        }
    }

    for (const TXmlNode& node : xml.GetNodes(u"Ostrel/DataPages/DataField")) {
        FieldState state;
        std::u16string id;
        // A DataField without a fieldname, or with an empty one, gives no field state.
        if (!xml.GetElmAttr(u"fieldname", id, node) || id.empty()) {
            continue;
        }
        state.fieldId = Q(id);
        ReadFlag(xml, node, u"mandatory", state.mandatory, state.mandatoryGiven);
        ReadFlag(xml, node, u"disabled", state.disabled, state.disabledGiven);
        ReadFlag(xml, node, u"hidden", state.hidden, state.hiddenGiven);
        // Appended, not merged: a fieldname repeated in the file gives two entries.
        settings.m_fieldStates.push_back(state);
    }
    return 1;
}

} // namespace ostrel
