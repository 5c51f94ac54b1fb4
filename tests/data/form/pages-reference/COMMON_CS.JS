// Checks of the data page and the option lists of its two select elements.
// Texts in Czech.
//
// The checks take the DOM id of a control and return true or false. A failing check colours the
// control, shows one message and (where said) moves the focus to it; nothing else changes.

var ERROR_COLOUR = "#FFC0C0";

var MSG_MANDATORY = "Červeně označená položka musí být vyplněná!";
var MSG_EMAIL = "Chybně zadaná hodnota e-mail.";
var MSG_PASSWD_LENGTH = "Heslo pro zneplatnění musí mít 4-32 znaků.";
var MSG_PASSWD_CHARS = "Heslo pro zneplatnění obsahuje nepovolené znaky.\n \nPovolené znaky jsou:\nA,B,...,Z\na,b,...,z\n0,1,...,9";
var MSG_PHONE = "Telefonní číslo není zadáno správně!";
var MSG_CIF = "Hodnota CIF není zadána správně. CIF je 6 místný alfanumerický kód.";
var MSG_INTERNAL = "Interní chyba, element: ";
var MSG_INTERNAL_CIF = "Interní chyba, element: ";

// Focuses the element with this id, if the page has one.
function SetFocus(id)
{
    var element = document.getElementById(id);
    if (element)
        element.focus();
}

// Marks a failing control with the error colour and, when asked, focuses it unless it is
// hidden by its own style or disabled. A control marked by an earlier check loses its mark: the
// message speaks of the one control in red.
function MarkError(element, focus)
{
    var controls = document.querySelectorAll("input, select, textarea");
    for (var i = 0; i < controls.length; i++) {
        if (controls[i] != element)
            controls[i].style.backgroundColor = "";
    }
    element.style.backgroundColor = ERROR_COLOUR;
    if (focus && element.style.display != "none" && !element.disabled)
        element.focus();
}

// Shows the message of a failed check once the page has painted what the check marked: while a
// message box is open the page cannot paint, and the box would speak of a control that is not
// yet red. While one message waits or is open, a second (a repeated Enter key) is not added.
var g_messageWaiting = false;

function ShowMessage(message)
{
    if (g_messageWaiting)
        return;
    g_messageWaiting = true;
    var show = function () {
        alert(message);
        g_messageWaiting = false;
    };
    // A page that is not shown paints nothing and gets no animation frames.
    if (document.visibilityState == "hidden")
        setTimeout(show, 0);
    else
        requestAnimationFrame(function () { setTimeout(show, 0); });
}

// True when the value holds nothing but white space: such a value counts as empty.
function IsBlank(value)
{
    return value.trim() == "";
}

// Walks the elements with this tag name in document order and fails at the first text control
// whose class says "mandatory" and whose value is empty or blank. Controls passed on the way get
// their error colour cleared, so that the colour of their class shows again. No character check
// is defined for these pages; callers pass false as the second argument.
function TestValues(tagName, checkCharacters)
{
    var elements = document.getElementsByTagName(tagName);
    for (var i = 0; i < elements.length; i++) {
        var element = elements[i];
        var type = element.type;
        if (type != "text" && type != "textarea" && type != "password")
            continue;
        if (element.className.indexOf("mandatory") != -1 && IsBlank(element.value)) {
            MarkError(element, true);
            ShowMessage(MSG_MANDATORY);
            return false;
        }
        element.style.backgroundColor = "";
    }
    return true;
}

// True when the whole text is an RFC 822 addr-spec. Characters above U+00FF are not excluded
// by any of the pieces, so such letters pass.
function isRFC822ValidEmail(text)
{
    var qtext = "[^\\x0d\\x22\\x5c\\x80-\\xff]";
    var dtext = "[^\\x0d\\x5b-\\x5d\\x80-\\xff]";
    var atom = "[^\\x00-\\x20\\x22\\x28\\x29\\x2c\\x2e\\x3a-\\x3c\\x3e\\x40\\x5b-\\x5d\\x7f-\\xff]+";
    var quotedPair = "\\x5c[\\x00-\\x7f]";
    var domainLiteral = "\\x5b(?:" + dtext + "|" + quotedPair + ")*\\x5d";
    var quotedString = "\\x22(?:" + qtext + "|" + quotedPair + ")*\\x22";
    var subDomain = "(?:" + atom + "|" + domainLiteral + ")";
    var word = "(?:" + atom + "|" + quotedString + ")";
    var domain = subDomain + "(?:\\x2e" + subDomain + ")*";
    var localPart = word + "(?:\\x2e" + word + ")*";
    var addrSpec = localPart + "\\x40" + domain;
    return new RegExp("^" + addrSpec + "$").test(text);
}

// An empty e-mail address passes; any other value must be an RFC 822 address.
function CheckValidEmailByID(id)
{
    var element = document.getElementById(id);
    if (!element) {
        alert(MSG_INTERNAL + id);
        return false;
    }
    if (element.value == "")
        return true;
    if (isRFC822ValidEmail(element.value))
        return true;
    MarkError(element, true);
    ShowMessage(MSG_EMAIL);
    return false;
}

// The revocation password: 4 to 32 characters, letters A-Z, a-z and digits only.
function ChallengePasswordCheck(id)
{
    var element = document.getElementById(id);
    if (!element) {
        alert(MSG_INTERNAL + id);
        return false;
    }
    var message = "";
    try {
        var value = element.value;
        if (value.length < 4 || value.length > 32)
            message = MSG_PASSWD_LENGTH;
        else if (!/^[A-Za-z0-9]+$/.test(value))
            message = MSG_PASSWD_CHARS;
    } catch (error) {
        message = MSG_INTERNAL + ", " + (error && error.message ? error.message : error);
    }
    if (message == "")
        return true;
    MarkError(element, true);
    ShowMessage(message);
    return false;
}

// A mobile phone number in international form: "+" and 2 to 15 digits; a Czech or Slovak
// number ("+420", "+421") has exactly 12 digits. An empty value passes.
function PhoneNumCheck(id)
{
    var element = document.getElementById(id);
    if (!element) {
        alert(MSG_INTERNAL + id);
        return false;
    }
    var value = element.value;
    if (value == "")
        return true;
    var valid;
    if (value.indexOf("+420") == 0 || value.indexOf("+421") == 0)
        valid = /^\+[0-9]{12}$/.test(value);
    else
        valid = /^\+[0-9]{2,15}$/.test(value);
    if (valid)
        return true;
    MarkError(element, false);
    ShowMessage(MSG_PHONE);
    return false;
}

// The CIF: exactly 6 letters A-Z, a-z or digits.
function CheckAppid(id)
{
    var element = document.getElementById(id);
    if (!element) {
        alert(MSG_INTERNAL_CIF + id);
        return false;
    }
    if (/^[A-Za-z0-9]{6}$/.test(element.value))
        return true;
    MarkError(element, false);
    ShowMessage(MSG_CIF);
    return false;
}

// The select element that a list function fills: the one around the script element that
// calls it while the page is parsed, else the element with the given id.
function ListTarget(id)
{
    var script = document.currentScript;
    if (script && script.parentNode && script.parentNode.nodeName == "SELECT")
        return script.parentNode;
    return document.getElementById(id);
}

function AppendOptions(parent, list)
{
    for (var i = 0; i < list.length; i++) {
        var option = document.createElement("option");
        option.value = list[i][0];
        option.text = list[i][1];
        parent.appendChild(option);
    }
}

var CLIENT_LANGUAGES = [
    ["cs", "Česky"],
    ["sk", "Slovensky"],
    ["en", "Anglicky"]
];

// Options of the client's preferred language (RA_LANGUAGE).
function InsertClientLanguageList()
{
    var select = ListTarget("RA_LANGUAGE");
    if (select)
        AppendOptions(select, CLIENT_LANGUAGES);
}

// Countries in three groups: the two home countries; Europe with Israel and the United States,
// named in the page's language; the rest of the world, named in English.
var COUNTRY_GROUPS = [
[
    ["CZ", "Česká republika"],
    ["SK", "Slovensko"]
],
[
    ["AL", "Albánie"],
    ["AD", "Andorra"],
    ["BE", "Belgie"],
    ["BY", "Bělorusko"],
    ["BA", "Bosna a Hercegovina"],
    ["BG", "Bulharsko"],
    ["HR", "Chorvatsko"],
    ["DK", "Dánsko"],
    ["EE", "Estonsko"],
    ["FO", "Faerské ostrovy"],
    ["FI", "Finsko"],
    ["FR", "Francie"],
    ["IE", "Irsko"],
    ["IS", "Island"],
    ["IL", "Izrael"],
    ["IT", "Itálie"],
    ["CY", "Kypr"],
    ["LI", "Lichtenštejnsko"],
    ["LT", "Litva"],
    ["LV", "Lotyšsko"],
    ["LU", "Lucembursko"],
    ["MK", "Makedonie"],
    ["MT", "Malta"],
    ["HU", "Maďarsko"],
    ["MC", "Monako"],
    ["NL", "Nizozemsko"],
    ["NO", "Norsko"],
    ["DE", "Německo"],
    ["PL", "Polsko"],
    ["PT", "Portugalsko"],
    ["AT", "Rakousko"],
    ["RO", "Rumunsko"],
    ["RU", "Rusko"],
    ["GR", "Řecko"],
    ["SM", "San Marino"],
    ["SI", "Slovinsko"],
    ["RS", "Srbsko"],
    ["ES", "Španělsko"],
    ["SE", "Švédsko"],
    ["CH", "Švýcarsko"],
    ["TR", "Turecko"],
    ["UA", "Ukrajina"],
    ["US", "USA"],
    ["VA", "Vatikán"],
    ["GB", "Velká Británie"]
],
[
    ["AF", "Afghanistan"],
    ["AX", "Åland Islands"],
    ["DZ", "Algeria"],
    ["AS", "American Samoa"],
    ["AO", "Angola"],
    ["AI", "Anguilla"],
    ["AQ", "Antarctica"],
    ["AG", "Antigua and Barbuda"],
    ["AR", "Argentina"],
    ["AM", "Armenia"],
    ["AW", "Aruba"],
    ["AU", "Australia"],
    ["AZ", "Azerbaijan"],
    ["BS", "Bahamas"],
    ["BH", "Bahrain"],
    ["BD", "Bangladesh"],
    ["BB", "Barbados"],
    ["BZ", "Belize"],
    ["BJ", "Benin"],
    ["BM", "Bermuda"],
    ["BT", "Bhutan"],
    ["BO", "Bolivia"],
    ["BQ", "Bonaire, Sint Eustatius and Saba"],
    ["BW", "Botswana"],
    ["BV", "Bouvet Island"],
    ["BR", "Brazil"],
    ["IO", "British Indian Ocean Territory"],
    ["BN", "Brunei Darussalam"],
    ["BF", "Burkina Faso"],
    ["BI", "Burundi"],
    ["KH", "Cambodia"],
    ["CM", "Cameroon"],
    ["CA", "Canada"],
    ["CV", "Cape Verde"],
    ["KY", "Cayman Islands"],
    ["CF", "Central African Republic"],
    ["TD", "Chad"],
    ["CL", "Chile"],
    ["CN", "China"],
    ["CX", "Christmas Island"],
    ["CC", "Cocos (Keeling) Islands"],
    ["CO", "Colombia"],
    ["KM", "Comoros"],
    ["CG", "Congo"],
    ["CD", "Congo, the Democratic Republic of the"],
    ["CK", "Cook Islands"],
    ["CR", "Costa Rica"],
    ["CI", "Côte d'Ivoire"],
    ["CU", "Cuba"],
    ["CW", "Curaçao"],
    ["DJ", "Djibouti"],
    ["DM", "Dominica"],
    ["DO", "Dominican Republic"],
    ["EC", "Ecuador"],
    ["EG", "Egypt"],
    ["SV", "El Salvador"],
    ["GQ", "Equatorial Guinea"],
    ["ER", "Eritrea"],
    ["ET", "Ethiopia"],
    ["FK", "Falkland Islands (Malvinas)"],
    ["FJ", "Fiji"],
    ["GF", "French Guiana"],
    ["PF", "French Polynesia"],
    ["TF", "French Southern Territories"],
    ["GA", "Gabon"],
    ["GM", "Gambia"],
    ["GE", "Georgia"],
    ["GH", "Ghana"],
    ["GI", "Gibraltar"],
    ["GL", "Greenland"],
    ["GD", "Grenada"],
    ["GP", "Guadeloupe"],
    ["GU", "Guam"],
    ["GT", "Guatemala"],
    ["GG", "Guernsey"],
    ["GN", "Guinea"],
    ["GW", "Guinea-Bissau"],
    ["GY", "Guyana"],
    ["HT", "Haiti"],
    ["HM", "Heard Island and McDonald Islands"],
    ["HN", "Honduras"],
    ["HK", "Hong Kong"],
    ["IN", "India"],
    ["ID", "Indonesia"],
    ["IR", "Iran, Islamic Republic of"],
    ["IQ", "Iraq"],
    ["IM", "Isle of Man"],
    ["JM", "Jamaica"],
    ["JP", "Japan"],
    ["JO", "Jordan"],
    ["JE", "Jersey"],
    ["KZ", "Kazakhstan"],
    ["KE", "Kenya"],
    ["KI", "Kiribati"],
    ["KP", "Korea, Democratic People's Republic of"],
    ["KR", "Korea, Republic of"],
    ["KW", "Kuwait"],
    ["KG", "Kyrgyzstan"],
    ["LA", "Lao People's Democratic Republic"],
    ["LB", "Lebanon"],
    ["LS", "Lesotho"],
    ["LR", "Liberia"],
    ["LY", "Libya"],
    ["MO", "Macao"],
    ["MG", "Madagascar"],
    ["MW", "Malawi"],
    ["MY", "Malaysia"],
    ["MV", "Maldives"],
    ["ML", "Mali"],
    ["MH", "Marshall Islands"],
    ["MQ", "Martinique"],
    ["MR", "Mauritania"],
    ["MU", "Mauritius"],
    ["YT", "Mayotte"],
    ["MX", "Mexico"],
    ["FM", "Micronesia, Federated States of"],
    ["MD", "Moldova, Republic of"],
    ["MN", "Mongolia"],
    ["ME", "Montenegro"],
    ["MS", "Montserrat"],
    ["MA", "Morocco"],
    ["MZ", "Mozambique"],
    ["MM", "Myanmar"],
    ["NA", "Namibia"],
    ["NR", "Nauru"],
    ["NP", "Nepal"],
    ["NC", "New Caledonia"],
    ["NZ", "New Zealand"],
    ["NI", "Nicaragua"],
    ["NE", "Niger"],
    ["NG", "Nigeria"],
    ["NU", "Niue"],
    ["NF", "Norfolk Island"],
    ["MP", "Northern Mariana Islands"],
    ["OM", "Oman"],
    ["PK", "Pakistan"],
    ["PW", "Palau"],
    ["PS", "Palestine, State of"],
    ["PA", "Panama"],
    ["PG", "Papua New Guinea"],
    ["PY", "Paraguay"],
    ["PE", "Peru"],
    ["PH", "Philippines"],
    ["PN", "Pitcairn"],
    ["PR", "Puerto Rico"],
    ["QA", "Qatar"],
    ["RE", "Réunion"],
    ["RW", "Rwanda"],
    ["BL", "Saint Barthélemy"],
    ["SH", "Saint Helena, Ascension and Tristan da Cunha"],
    ["KN", "Saint Kitts and Nevis"],
    ["LC", "Saint Lucia"],
    ["MF", "Saint Martin (French part)"],
    ["PM", "Saint Pierre and Miquelon"],
    ["VC", "Saint Vincent and the Grenadines"],
    ["WS", "Samoa"],
    ["ST", "Sao Tome and Principe"],
    ["SA", "Saudi Arabia"],
    ["SN", "Senegal"],
    ["SC", "Seychelles"],
    ["SL", "Sierra Leone"],
    ["SG", "Singapore"],
    ["SX", "Sint Maarten (Dutch part)"],
    ["SB", "Solomon Islands"],
    ["SO", "Somalia"],
    ["ZA", "South Africa"],
    ["GS", "South Georgia and the South Sandwich Islands"],
    ["LK", "Sri Lanka"],
    ["SD", "Sudan"],
    ["SR", "Suriname"],
    ["SJ", "Svalbard and Jan Mayen"],
    ["SZ", "Swaziland"],
    ["SY", "Syrian Arab Republic"],
    ["TW", "Taiwan"],
    ["TJ", "Tajikistan"],
    ["TZ", "Tanzania, United Republic of"],
    ["TH", "Thailand"],
    ["TG", "Togo"],
    ["TK", "Tokelau"],
    ["TO", "Tonga"],
    ["TT", "Trinidad and Tobago"],
    ["TN", "Tunisia"],
    ["TM", "Turkmenistan"],
    ["TC", "Turks and Caicos Islands"],
    ["TV", "Tuvalu"],
    ["UG", "Uganda"],
    ["AE", "United Arab Emirates"],
    ["UM", "United States Minor Outlying Islands"],
    ["UY", "Uruguay"],
    ["UZ", "Uzbekistan"],
    ["VU", "Vanuatu"],
    ["VE", "Venezuela, Bolivarian Republic of"],
    ["VN", "Viet Nam"],
    ["VG", "Virgin Islands, British"],
    ["VI", "Virgin Islands, U.S."],
    ["WF", "Wallis and Futuna"],
    ["EH", "Western Sahara"],
    ["YE", "Yemen"],
    ["ZM", "Zambia"],
    ["ZW", "Zimbabwe"]
]
];

var COUNTRY_GROUP_LABEL = "----------";

// Options of the country (RA_COUNTRY), two-letter codes as values.
function InsertCountryList()
{
    var select = ListTarget("RA_COUNTRY");
    if (!select)
        return;
    for (var i = 0; i < COUNTRY_GROUPS.length; i++) {
        var group = document.createElement("optgroup");
        group.label = COUNTRY_GROUP_LABEL;
        AppendOptions(group, COUNTRY_GROUPS[i]);
        select.appendChild(group);
    }
}
