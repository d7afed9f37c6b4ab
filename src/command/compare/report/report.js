function showRegion(r){
  document.getElementById('panel-title').textContent=r.textContent;
  ['before','after'].forEach(function(side){
    var img=document.getElementById('crop-'+side),none=document.getElementById('none-'+side),
      src=r.dataset[side+'Crop'];
    if(src){
      var s=r.dataset[side+'Size'].split(',');
      img.width=+s[0];img.height=+s[1];img.src=src;img.hidden=false;none.hidden=true;
    }else{
      img.removeAttribute('src');img.hidden=true;none.hidden=false;
    }
  });
  var p=document.getElementById('panel');
  p.hidden=false;p.scrollTop=0;
}
document.addEventListener('click',function(e){
  var r=e.target.closest('.region');
  if(r){e.preventDefault();showRegion(r);return;}
  if(e.target.id==='close')document.getElementById('panel').hidden=true;
});
document.addEventListener('keydown',function(e){
  if(e.key==='Escape')document.getElementById('panel').hidden=true;
});
