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
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Copier</translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation>É&amp;dition</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>C&amp;oller</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Rétablir</translation>
    </message>
    <message>
        <source>&amp;Redo %1</source>
        <translation>&amp;Rétablir %1</translation>
    </message>
    <message>
        <source>&amp;Redo Typing</source>
        <translation>&amp;Rétablir la saisie</translation>
    </message>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Annuler</translation>
    </message>
    <message>
        <source>&amp;Undo %1</source>
        <translation>&amp;Annuler %1</translation>
    </message>
    <message>
        <source>&amp;Undo Typing</source>
        <translation>&amp;Annuler la saisie</translation>
    </message>
    <message>
        <source>Add Examination</source>
        <translation>Ajout d’examen</translation>
    </message>
    <message>
        <source>Change Air Trapping</source>
        <translation>Modification du piégeage aérique</translation>
    </message>
    <message>
        <source>Change Birth Date</source>
        <translation>Modification de la date de naissance</translation>
    </message>
    <message>
        <source>Change Exam Date</source>
        <translation>Modification de la date d’examen</translation>
    </message>
    <message>
        <source>Change General Severity</source>
        <translation>Modification de la gravité générale</translation>
    </message>
    <message>
        <source>Change Identifier</source>
        <translation>Modification de l’identifiant</translation>
    </message>
    <message>
        <source>Change Large Lesions</source>
        <translation>Modification des lésions étendues</translation>
    </message>
    <message>
        <source>Change Linear Markings</source>
        <translation>Modification des opacités linéaires</translation>
    </message>
    <message>
        <source>Change Nodular Cystic</source>
        <translation>Modification des lésions nodulaires kystiques</translation>
    </message>
    <message>
        <source>Close with Kept Date</source>
        <translation>Fermer avec la date conservée</translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <translation>Co&amp;uper</translation>
    </message>
    <message>
        <source>Delete Examination</source>
        <translation>Suppression d’examen</translation>
    </message>
    <message>
        <source>Go Back to Editing</source>
        <translation>Revenir à la saisie</translation>
    </message>
    <message>
        <source>Go On with Kept Date</source>
        <translation>Continuer avec la date conservée</translation>
    </message>
    <message>
        <source>Note — %1</source>
        <translation>Note — %1</translation>
    </message>
    <message>
        <source>Save with Kept Date</source>
        <translation>Enregistrer avec la date conservée</translation>
    </message>
    <message>
        <source>Select &amp;All</source>
        <translation>&amp;Tout sélectionner</translation>
    </message>
    <message>
        <source>Sort by Date</source>
        <translation>Tri par date</translation>
    </message>
    <message>
        <source>The %1 %2 is kept.</source>
        <translation>La %1 %2 est conservée.</translation>
    </message>
    <message>
        <source>The %1 stays empty.</source>
        <translation>La %1 reste vide.</translation>
    </message>
    <message>
        <source>The edit could not be carried out.</source>
        <translation>La modification n’a pas pu être effectuée.</translation>
    </message>
    <message>
        <source>This birth date lies in the future.</source>
        <translation>Cette date de naissance est dans le futur.</translation>
    </message>
    <message>
        <source>This exam date lies before the birth date.</source>
        <translation>Cette date d’examen précède la date de naissance.</translation>
    </message>
    <message>
        <source>This exam date lies in the future.</source>
        <translation>Cette date d’examen est dans le futur.</translation>
    </message>
    <message>
        <source>Typing in Note</source>
        <translation>Saisie dans la note</translation>
    </message>
    <message>
        <source>birth date</source>
        <translation>date de naissance</translation>
    </message>
    <message>
        <source>exam date</source>
        <translation>date d’examen</translation>
    </message>
    <message>
        <source>“%1” is not a date, so the %2 was not changed.</source>
        <translation>« %1 » n’est pas une date : la %2 n’a pas été modifiée.</translation>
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
