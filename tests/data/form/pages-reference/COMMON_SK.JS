// Checks of the data page and the option lists of its two select elements.
// Texts in Slovak; several messages are the Czech ones.
//
// The checks take the DOM id of a control and return true or false. A failing check colours the
// control, shows one message and (where said) moves the focus to it; nothing else changes.

var ERROR_COLOUR = "#FFC0C0";

var MSG_MANDATORY = "Červeno označená položka musí byť vyplnená!";
var MSG_EMAIL = "Chybně zadaná hodnota e-mail.";
var MSG_PASSWD_LENGTH = "Heslo pro zneplatnění musí mít 4-32 znaků.";
var MSG_PASSWD_CHARS = "Heslo pro zneplatnění obsahuje nepovolené znaky.\n \nPovolené znaky jsou:\nA,B,...,Z\na,b,...,z\n0,1,...,9";
var MSG_PHONE = "Telefónne číslo nie je zadaná správne!";
var MSG_CIF = "Hodnota CIF nie je zadaná správne! CIF je 6 místný alfanumerický kód.";
var MSG_INTERNAL = "Interní chyba, element: ";
var MSG_INTERNAL_CIF = "Interná chyba, element: ";

// Focuses the element with this id, if the page has one.
function SetFocus(id)
{
    var element = document.getElementById(id);
    if (element)
        element.focus();
}

// Marks a failing control with the error colour and, when asked, focuses it unless it is
// hidden by its own style or disabled. A control marked by an earlier check loses its colour:
// the message speaks of the one control in red. For assistive technology the control is said
// to be invalid, with the message and its example cell as its description, until `problem`
// finds nothing more in its value (see Recheck).
function MarkError(element, focus, message, problem)
{
    var controls = document.querySelectorAll("input, select, textarea");
    for (var i = 0; i < controls.length; i++) {
        if (controls[i] != element)
            controls[i].style.backgroundColor = "";
    }
    element.style.backgroundColor = ERROR_COLOUR;
    MarkInvalid(element, message, problem);
    if (focus && element.style.display != "none" && !element.disabled)
        element.focus();
}

// Ids that tie a control to its texts: its example cell (written with the page) and the
// message of its failed check (added here, not shown: the message box shows it).
var HINT_SUFFIX = "_HINT";
var MESSAGE_SUFFIX = "_MESSAGE";

// The checks of the controls now said to be invalid, by id.
var g_problems = {};

// Points the control's description at its message (while it is invalid) and its example cell.
function Describe(element, withMessage)
{
    var ids = [];
    if (withMessage)
        ids.push(element.id + MESSAGE_SUFFIX);
    if (document.getElementById(element.id + HINT_SUFFIX))
        ids.push(element.id + HINT_SUFFIX);
    if (ids.length > 0)
        element.setAttribute("aria-describedby", ids.join(" "));
    else
        element.removeAttribute("aria-describedby");
}

function MarkInvalid(element, message, problem)
{
    var note = document.getElementById(element.id + MESSAGE_SUFFIX);
    if (!note) {
        note = document.createElement("span");
        note.id = element.id + MESSAGE_SUFFIX;
        note.hidden = true;
        element.parentNode.appendChild(note);
    }
    note.textContent = message;
    g_problems[element.id] = problem;
    element.setAttribute("aria-invalid", "true");
    Describe(element, true);
}

// Runs the check that found a control invalid again; once it finds nothing, the control is no
// longer said to be invalid. Its colour stays until the checks run again.
function Recheck(element)
{
    var problem = g_problems[element.id];
    if (!problem || problem(element.value) != "")
        return;
    delete g_problems[element.id];
    element.removeAttribute("aria-invalid");
    Describe(element, false);
    var note = document.getElementById(element.id + MESSAGE_SUFFIX);
    if (note)
        note.parentNode.removeChild(note);
}

// Typing into an invalid control ends its invalid state as soon as its value passes.
document.addEventListener("input", function (event) { Recheck(event.target); });
document.addEventListener("change", function (event) { Recheck(event.target); });

// A control is said to be required exactly while its class says "mandatory": the program
// switches the class words after loading the page.
function SyncRequired(element)
{
    if (element.className.indexOf("mandatory") != -1)
        element.setAttribute("aria-required", "true");
    else
        element.removeAttribute("aria-required");
}

new MutationObserver(function (records) {
    for (var i = 0; i < records.length; i++) {
        var element = records[i].target;
        if (element.nodeName == "INPUT" || element.nodeName == "SELECT" ||
            element.nodeName == "TEXTAREA")
            SyncRequired(element);
    }
}).observe(document.documentElement, {subtree: true, attributes: true, attributeFilter: ["class"]});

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

// The message for an empty mandatory value, or "" when there is a value.
function MandatoryProblem(value)
{
    return IsBlank(value) ? MSG_MANDATORY : "";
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
            MarkError(element, true, MSG_MANDATORY, MandatoryProblem);
            ShowMessage(MSG_MANDATORY);
            return false;
        }
        element.style.backgroundColor = "";
        Recheck(element);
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

// Runs one check on the control `id`: `problem` gives the message for its value, or "" when the
// value passes. A failing control is marked (and focused when `focus` is true) and the message
// follows once the page has painted it. A missing control is a fault of the page, reported with
// `internal` and the id.
function CheckControl(id, internal, focus, problem)
{
    var element = document.getElementById(id);
    if (!element) {
        alert(internal + id);
        return false;
    }
    var message = problem(element.value);
    if (message == "") {
        Recheck(element);
        return true;
    }
    MarkError(element, focus, message, problem);
    ShowMessage(message);
    return false;
}

// An empty e-mail address passes; any other value must be an RFC 822 address.
function CheckValidEmailByID(id)
{
    return CheckControl(id, MSG_INTERNAL, true, function (value) {
        return value == "" || isRFC822ValidEmail(value) ? "" : MSG_EMAIL;
    });
}

// The revocation password: 4 to 32 characters, letters A-Z, a-z and digits only.
function ChallengePasswordCheck(id)
{
    return CheckControl(id, MSG_INTERNAL, true, function (value) {
        try {
            if (value.length < 4 || value.length > 32)
                return MSG_PASSWD_LENGTH;
            return /^[A-Za-z0-9]+$/.test(value) ? "" : MSG_PASSWD_CHARS;
        } catch (error) {
            return MSG_INTERNAL + ", " + (error && error.message ? error.message : error);
        }
    });
}

// A mobile phone number in international form: "+" and 2 to 15 digits; a Czech or Slovak
// number ("+420", "+421") has exactly 12 digits. An empty value passes.
function PhoneNumCheck(id)
{
    return CheckControl(id, MSG_INTERNAL, false, function (value) {
        var domestic = value.indexOf("+420") == 0 || value.indexOf("+421") == 0;
        var pattern = domestic ? /^\+[0-9]{12}$/ : /^\+[0-9]{2,15}$/;
        return value == "" || pattern.test(value) ? "" : MSG_PHONE;
    });
}

// The CIF: exactly 6 letters A-Z, a-z or digits.
function CheckAppid(id)
{
    return CheckControl(id, MSG_INTERNAL_CIF, false, function (value) {
        return /^[A-Za-z0-9]{6}$/.test(value) ? "" : MSG_CIF;
    });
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
    ["AL", "Albánsko"],
    ["AD", "Andorra"],
    ["BE", "Belgicko"],
    ["BY", "Bielorusko"],
    ["BA", "Bosna a Hercegovina"],
    ["BG", "Bulharsko"],
    ["HR", "Chorvátsko"],
    ["DK", "Dánsko"],
    ["EE", "Estónsko"],
    ["FO", "Faerské ostrovy"],
    ["FI", "Fínsko"],
    ["FR", "Francúzsko"],
    ["IE", "Írsko"],
    ["IS", "Island"],
    ["IL", "Izrael"],
    ["IT", "Taliansko"],
    ["CY", "Cyprus"],
    ["LI", "Lichtenštajnsko"],
    ["LT", "Litva"],
    ["LV", "Lotyšsko"],
    ["LU", "Luxembursko"],
    ["MK", "Macedónsko"],
    ["MT", "Malta"],
    ["HU", "Maďarsko"],
    ["MC", "Monako"],
    ["NL", "Holandsko"],
    ["NO", "Nórsko"],
    ["DE", "Nemecko"],
    ["PL", "Poľsko"],
    ["PT", "Portugalsko"],
    ["AT", "Rakúsko"],
    ["RO", "Rumunsko"],
    ["RU", "Rusko"],
    ["GR", "Grécko"],
    ["SM", "San Maríno"],
    ["SI", "Slovinsko"],
    ["RS", "Srbsko"],
    ["ES", "Španielsko"],
    ["SE", "Švédsko"],
    ["CH", "Švajčiarsko"],
    ["TR", "Turecko"],
    ["UA", "Ukrajina"],
    ["US", "USA"],
    ["VA", "Vatikán"],
    ["GB", "Veľká Británia"]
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
