<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr">
<context>
    <name>BRDocument</name>
    <message>
        <source>Contribution</source>
        <translation>Contribution</translation>
    </message>
    <message>
        <source>%ldy %ldm</source>
        <translation>%lda %ldm</translation>
    </message>
    <message>
        <source>Age (Years)</source>
        <translation>Âge (ans)</translation>
    </message>
    <message>
        <source>Brasfield et al.  Pediatrics, 1979; 63(1): 24-9</source>
        <translation>Brasfield et al.  Pediatrics, 1979; 63(1): 24-9</translation>
    </message>
    <message>
        <source>Identifier:&#x9;&#x9;</source>
        <translation>Identifiant :&#x9;&#x9;</translation>
    </message>
    <message>
        <source>Birth Date:&#x9;&#x9;</source>
        <translation>Naissance :&#x9;&#x9;</translation>
    </message>
    <message>
        <source>Exam Date:&#x9;&#x9;</source>
        <translation>Examen :&#x9;&#x9;</translation>
    </message>
    <message>
        <source>Age:&#x9;&#x9;&#x9;</source>
        <translation>Âge :&#x9;&#x9;&#x9;</translation>
    </message>
    <message>
        <source>Notes:&#xd;</source>
        <translation>Notes :&#xd;</translation>
    </message>
    <message>
        <source>Air Trapping:&#x9;</source>
        <translation>Piégeage :&#x9;&#x9;</translation>
    </message>
    <message>
        <source>Linear Markings:&#x9;</source>
        <translation>Opacités lin. :&#x9;</translation>
    </message>
    <message>
        <source>Nodular Cystic:&#x9;</source>
        <translation>Nodulo-kyst. :&#x9;</translation>
    </message>
    <message>
        <source>Large Lesions:&#x9;</source>
        <translation>Lésions larges :&#x9;</translation>
    </message>
    <message>
        <source>General Severity:&#x9;</source>
        <translation>Sévérité globale :&#x9;</translation>
    </message>
    <message>
        <source>Total Score:&#x9;&#x9;</source>
        <translation>Score total :&#x9;&#x9;</translation>
    </message>
    <message>
        <source>Stored value; not one of the points offered</source>
        <translation>Valeur enregistrée ; hors des points proposés</translation>
    </message>
    <message>
        <source>This is not a date.</source>
        <translation>Ce n’est pas une date.</translation>
    </message>
    <message>
        <source>The edit could not be stored.</source>
        <translation>La modification n’a pas pu être enregistrée.</translation>
    </message>
    <message>
        <source>The note could not be updated.</source>
        <translation>La note n’a pas pu être mise à jour.</translation>
    </message>
</context>
<context>
    <name>MyDocument</name>
    <message>
        <source>Identifier</source>
        <translation>Identifiant</translation>
    </message>
    <message>
        <source>Birth date</source>
        <translation>Date de naissance</translation>
    </message>
    <message>
        <source>Exam date</source>
        <translation>Date d’examen</translation>
    </message>
    <message>
        <source>Age</source>
        <translation>Âge</translation>
    </message>
    <message>
        <source>Air trapping</source>
        <translation>Piégeage aérique</translation>
    </message>
    <message>
        <source>Linear markings</source>
        <translation>Opacités linéaires</translation>
    </message>
    <message>
        <source>Nodular cystic</source>
        <translation>Lésions nodulo-kystiques</translation>
    </message>
    <message>
        <source>Large lesions</source>
        <translation>Lésions étendues</translation>
    </message>
    <message>
        <source>General severity</source>
        <translation>Sévérité globale</translation>
    </message>
    <message>
        <source>Total score</source>
        <translation>Score total</translation>
    </message>
</context>
<context>
    <name>NoteWindow</name>
    <message>
        <source>Note</source>
        <translation>Note</translation>
    </message>
</context>
</TS>
