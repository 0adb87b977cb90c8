#pragma once

// Answers of the national library's SRU service, written after the shapes it sends: a
// searchRetrieveResponse whose records carry UNIMARC in XML packing.

#include <string>

namespace vellumora::testing::bnf {

// The envelope around `records` (each a whole <srw:record>), announcing `count` matches.
inline std::string answer(const std::string& records, int count)
{
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<srw:searchRetrieveResponse xmlns:srw="http://www.loc.gov/zing/srw/"
    xmlns:mxc="info:lc/xmlns/marcxchange-v2" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
  <srw:version>1.2</srw:version>
  <srw:numberOfRecords>)" +
           std::to_string(count) + R"(</srw:numberOfRecords>
  <srw:records>)" +
           records +
           R"(</srw:records>
  <srw:echoedSearchRetrieveRequest><srw:query>bib.isbn all "x"</srw:query></srw:echoedSearchRetrieveRequest>
</srw:searchRetrieveResponse>)";
}

// One <srw:record> holding the UNIMARC `fields` of the record `ark` at `position`.
inline std::string record(const std::string& ark, const std::string& fields, int position = 1)
{
    return R"(
    <srw:record>
      <srw:recordSchema>unimarcxchange</srw:recordSchema>
      <srw:recordPacking>xml</srw:recordPacking>
      <srw:recordData>
        <mxc:record format="Unimarc" type="Bibliographic" id=")" +
           ark + R"(">
          <mxc:leader>     cam  22        450 </mxc:leader>
          <mxc:controlfield tag="001">FRBNF000000000000001</mxc:controlfield>
)" + fields +
           R"(
        </mxc:record>
      </srw:recordData>
      <srw:recordIdentifier>)" +
           ark + R"(</srw:recordIdentifier>
      <srw:recordPosition>)" +
           std::to_string(position) + R"(</srw:recordPosition>
    </srw:record>)";
}

// A novel with its main author in 700 and a co-author in 701, a translator in 702, the title
// with the catalogue's non-sorting marks around the article, publication in 210 and a summary.
inline const char* kNovelFields = R"(
          <mxc:controlfield tag="003">http://catalogue.bnf.fr/ark:/12148/cb35000001a</mxc:controlfield>
          <mxc:datafield tag="010" ind1=" " ind2=" ">
            <mxc:subfield code="a">978-2-07-036822-8</mxc:subfield>
            <mxc:subfield code="b">br.</mxc:subfield>
            <mxc:subfield code="d">6,90 EUR</mxc:subfield>
          </mxc:datafield>
          <mxc:datafield tag="100" ind1=" " ind2=" ">
            <mxc:subfield code="a">19720315d1972    m  y0frey50      ba</mxc:subfield>
          </mxc:datafield>
          <mxc:datafield tag="101" ind1="0" ind2=" "><mxc:subfield code="a">fre</mxc:subfield></mxc:datafield>
          <mxc:datafield tag="200" ind1="1" ind2=" ">
            <mxc:subfield code="a">&#x98;L'&#x9C;Étranger</mxc:subfield>
            <mxc:subfield code="b">Texte imprimé</mxc:subfield>
            <mxc:subfield code="e">roman</mxc:subfield>
            <mxc:subfield code="f">Albert Camus</mxc:subfield>
          </mxc:datafield>
          <mxc:datafield tag="210" ind1=" " ind2=" ">
            <mxc:subfield code="a">Paris</mxc:subfield>
            <mxc:subfield code="c">Gallimard</mxc:subfield>
            <mxc:subfield code="d">impr. 1972</mxc:subfield>
          </mxc:datafield>
          <mxc:datafield tag="215" ind1=" " ind2=" ">
            <mxc:subfield code="a">1 vol. (186 p.)</mxc:subfield>
            <mxc:subfield code="d">18 cm</mxc:subfield>
          </mxc:datafield>
          <mxc:datafield tag="330" ind1=" " ind2=" ">
            <mxc:subfield code="a">Meursault, employé de bureau à Alger, &amp; le soleil.</mxc:subfield>
          </mxc:datafield>
          <mxc:datafield tag="700" ind1=" " ind2="|">
            <mxc:subfield code="3">11894278</mxc:subfield>
            <mxc:subfield code="a">Camus</mxc:subfield>
            <mxc:subfield code="b">Albert</mxc:subfield>
            <mxc:subfield code="f">1913-1960</mxc:subfield>
            <mxc:subfield code="4">070</mxc:subfield>
          </mxc:datafield>
          <mxc:datafield tag="701" ind1=" " ind2="|">
            <mxc:subfield code="a">Grenier</mxc:subfield>
            <mxc:subfield code="b">Jean</mxc:subfield>
            <mxc:subfield code="4">070</mxc:subfield>
          </mxc:datafield>
          <mxc:datafield tag="702" ind1=" " ind2="|">
            <mxc:subfield code="a">Gilbert</mxc:subfield>
            <mxc:subfield code="b">Stuart</mxc:subfield>
            <mxc:subfield code="4">730</mxc:subfield>
          </mxc:datafield>)";

// A newer record: publication in 214, several 010 fields (an ISBN-10 with its binding and price
// written after it, the ISBN-13 of another binding, and one with a cancelled number in $z only), no
// 7XX author but a statement in 200 $f.
inline const char* kSeveralIsbnFields = R"(
          <mxc:datafield tag="010" ind1=" " ind2=" ">
            <mxc:subfield code="a">2-253-00001-X (rel.) : 12 EUR</mxc:subfield>
          </mxc:datafield>
          <mxc:datafield tag="010" ind1=" " ind2=" ">
            <mxc:subfield code="a">978-2-253-00002-7</mxc:subfield><mxc:subfield code="b">br.</mxc:subfield>
          </mxc:datafield>
          <mxc:datafield tag="010" ind1=" " ind2=" ">
            <mxc:subfield code="z">2-253-99999-0</mxc:subfield>
          </mxc:datafield>
          <mxc:datafield tag="101" ind1="0" ind2=" "><mxc:subfield code="a">fre</mxc:subfield></mxc:datafield>
          <mxc:datafield tag="200" ind1="1" ind2=" ">
            <mxc:subfield code="a">Contes du lundi</mxc:subfield>
            <mxc:subfield code="f">Alphonse Daudet</mxc:subfield>
          </mxc:datafield>
          <mxc:datafield tag="214" ind1=" " ind2="0">
            <mxc:subfield code="a">Paris</mxc:subfield>
            <mxc:subfield code="c">Le Livre de poche</mxc:subfield>
            <mxc:subfield code="d">DL 2019</mxc:subfield>
          </mxc:datafield>
          <mxc:datafield tag="215" ind1=" " ind2=" ">
            <mxc:subfield code="a">XII-345 p.</mxc:subfield>
          </mxc:datafield>)";

// No record matches.
inline std::string noRecord()
{
    return answer("", 0);
}

} // namespace vellumora::testing::bnf
